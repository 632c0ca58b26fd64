// The extension's texts in both languages: every text of the manifest that
// VS Code shows (the settings, the command, the problem matcher) is taken
// from package.nls.json, package.nls.ja.json has a text for every key of it
// and no other, and every runtime text the code hands to vscode.l10n.t has
// its Japanese in the l10n bundle, with the same {N} placeholders.
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const fs = require('node:fs');
const path = require('node:path');

const extensionDir = path.join(__dirname, '..', '..', '..', 'editors', 'vscode');
const read = name => JSON.parse(fs.readFileSync(path.join(extensionDir, name), 'utf8'));
const manifest = read('package.json');
const english = read('package.nls.json');
const japanese = read('package.nls.ja.json');

// The manifest's texts a user reads, as [where, text].
function ShownTexts() {
  const shown = [['description', manifest.description]];
  for (const [name, setting] of Object.entries(manifest.contributes.configuration.properties)) {
    for (const field of ['description', 'markdownDescription', 'deprecationMessage', 'markdownDeprecationMessage']) {
      if (setting[field] !== undefined) shown.push([`${name}.${field}`, setting[field]]);
    }
    for (const [index, text] of (setting.enumDescriptions || setting.markdownEnumDescriptions || []).entries()) {
      shown.push([`${name}.enumDescriptions[${index}]`, text]);
    }
  }
  for (const command of manifest.contributes.commands) shown.push([command.command, command.title]);
  for (const matcher of manifest.contributes.problemMatchers) shown.push([matcher.name, matcher.label]);
  return shown;
}

const placeholders = text => (text.match(/\{\d+\}/g) || []).sort();

test('every shown text of the manifest comes from package.nls.json', () => {
  for (const [where, text] of ShownTexts()) {
    const key = /^%(.+)%$/.exec(text);
    assert.ok(key, `${where}: "${text}" is not a %key%`);
    assert.ok(key[1] in english, `${where}: no ${key[1]} in package.nls.json`);
  }
});

test('package.nls.ja.json has a Japanese text for every key and no other', () => {
  assert.deepEqual(Object.keys(japanese).sort(), Object.keys(english).sort());
  for (const [key, text] of Object.entries(japanese)) {
    assert.notEqual(text, english[key], `${key}: not translated`);
    assert.match(text, /[\u3040-\u30ff\u4e00-\u9fff]/, `${key}: no Japanese`);
  }
});

test('every runtime text has its Japanese in the l10n bundle', () => {
  assert.equal(manifest.l10n, './l10n');
  const bundle = read(path.join('l10n', 'bundle.l10n.ja.json'));
  const source = fs.readdirSync(path.join(extensionDir, 'src'))
    .filter(name => name.endsWith('.js'))
    .map(name => fs.readFileSync(path.join(extensionDir, 'src', name), 'utf8')).join('\n');
  const used = [...source.matchAll(/l10n\.t\(\s*'((?:[^'\\]|\\.)*)'/g)].map(found => found[1].replace(/\\(.)/g, '$1'));
  assert.ok(used.length > 0, 'no vscode.l10n.t in the code');
  assert.doesNotMatch(source, /showErrorMessage\(\s*[`'"]/, 'a message shown without vscode.l10n.t');
  for (const text of used) {
    assert.ok(text in bundle, `no Japanese for "${text}"`);
    assert.deepEqual(placeholders(bundle[text]), placeholders(text), text);
  }
  assert.deepEqual(Object.keys(bundle).filter(text => !used.includes(text)), [], 'texts the code no longer uses');
});
