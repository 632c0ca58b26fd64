// The page's WebAssembly module started under Node as the page starts it,
// with a Shift-JIS reader of the system's own and no writer, for the tests
// that call the module without a browser.
import fs from "node:fs";

export const outputs = { findings: 0, rows: 1, cfg: 2, def: 3, said: 4 };

const sjis = new TextDecoder("shift_jis");

export async function startModule() {
  let module;
  const memory = () => new Uint8Array(module.memory.buffer);
  const { instance } = await WebAssembly.instantiate(fs.readFileSync(process.env.PAGE_WASM), {
    page: {
      SjisToUtf8(bytes, size, out) {
        const text = sjis.decode(memory().subarray(bytes, bytes + size));
        if (text.includes("\ufffd")) return 0;
        const encoded = new TextEncoder().encode(text);
        memory().set(encoded, out);
        return encoded.length;
      },
      Utf8ToSjis: () => -1,
    },
  });
  module = instance.exports;
  module._initialize();
  return { module, memory };
}

// One of the module's outputs, copied out of its memory.
export function outputOf(module, which) {
  const at = module.PageOutput(which);
  return Buffer.from(new Uint8Array(module.memory.buffer).slice(at, at + module.PageOutputSize(which)));
}

// Bytes put where the module reads its input.
export function putInput(module, bytes) {
  const at = module.PageInput(bytes.length);
  new Uint8Array(module.memory.buffer).set(bytes, at);
}

// A run of numbers, each below n, the same for the same seed.
export function seededRandom(seed) {
  return (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return Math.floor(seed / 65536) % n;
  };
}
