// node validate.mjs SCHEMA FILE...: each FILE (a JSON document) checked
// against SCHEMA, with every format the schema names checked too; the
// errors of each file that fails on standard error, and exit status 1.
// A draft-04 schema (SARIF 2.1.0's) is read by ajv-draft-04, any other by ajv.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);
const addFormats = require("ajv-formats");

const [schemaPath, ...files] = process.argv.slice(2);
const schema = JSON.parse(readFileSync(schemaPath, "utf8"));
const draft04 = String(schema.$schema).includes("draft-04");
const Ajv = draft04 ? require("ajv-draft-04") : require("ajv");
const ajv = new Ajv({ allErrors: true, strict: false });
addFormats(ajv);
const validate = ajv.compile(schema);
let failed = 0;
for (const file of files) {
  const document = JSON.parse(readFileSync(file, "utf8"));
  if (validate(document)) continue;
  failed += 1;
  console.error(`${file}: ${ajv.errorsText(validate.errors, { separator: "\n  " })}`);
}
process.exit(failed ? 1 : 0);
