// Puts the page's own files beside the game's in the page folder, makes the
// game's script the same for the same data (the data package's id follows
// the data's bytes, not chance), writes the offline cache's name (a hash of
// every file the page keeps) into the loader and the worker, and keeps a
// compressed copy of each file that shrinks (NAME.gz, NAME.br) beside it for
// the server to send.
//
//   node web/assemble.mjs SOURCE_DIR PAGE_DIR
import { createHash } from 'node:crypto';
import { copyFileSync, existsSync, readFileSync, readdirSync, unlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { brotliCompressSync, brotliDecompressSync, constants, gunzipSync, gzipSync } from 'node:zlib';

const [source, page] = process.argv.slice(2);
if (!source || !page) {
  console.error('usage: node assemble.mjs SOURCE_DIR PAGE_DIR');
  process.exit(2);
}
// Written from templates below: the cache's name and the list go into them.
const templates = ['sw.js', 'loader.js'];
const compressedSuffixes = ['.gz', '.br'];
const isCopy = (name) => compressedSuffixes.some((s) => name.endsWith(s));

for (const name of readdirSync(source)) {
  if (!templates.includes(name)) copyFileSync(join(source, name), join(page, name));
}

// The data packager gives its package a random id at every link, which
// would make every build's script differ: the id becomes one made of the
// data's own bytes.
const script = join(page, 'fivekeys.js');
if (existsSync(script) && existsSync(join(page, 'fivekeys.data'))) {
  const hex = createHash('sha256').update(readFileSync(join(page, 'fivekeys.data'))).digest('hex');
  const id = `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20, 32)}`;
  const text = readFileSync(script, 'utf8');
  const fixed = text.replace(/("package_uuid"\s*:\s*")[^"]*(")/g, `$1${id}$2`);
  if (fixed !== text) writeFileSync(script, fixed);
}

const present = readdirSync(page).filter((n) => !templates.includes(n) && !n.startsWith('.') && !isCopy(n));
for (const needed of ['index.html', 'fivekeys.js', 'fivekeys.wasm', 'fivekeys.data', 'icon-192.png']) {
  if (!present.includes(needed)) {
    console.error(`assemble: ${needed} is missing from ${page}`);
    process.exit(1);
  }
}
// The name of the cache: the files' names and bytes, the loader's as its
// template (what is written into it comes from the others).
const kept = [...present, 'loader.js'].sort();
const hash = createHash('sha256');
for (const name of kept) {
  hash.update(name).update(readFileSync(name === 'loader.js' ? join(source, name) : join(page, name)));
}
const version = hash.digest('hex').slice(0, 16);
const size = (name) => readFileSync(join(page, name)).length;
const fill = (name, words) => {
  let text = readFileSync(join(source, name), 'utf8');
  for (const [key, value] of Object.entries(words)) text = text.replaceAll(key, value);
  writeIfChanged(join(page, name), text);
};
function writeIfChanged(path, text) {
  if (!existsSync(path) || readFileSync(path, 'utf8') !== text) writeFileSync(path, text);
}
fill('loader.js', {
  '@VERSION@': version,
  '@SIZES@': JSON.stringify({ 'fivekeys.wasm': size('fivekeys.wasm'), 'fivekeys.data': size('fivekeys.data') }),
});
// The folder's address stands for index.html.
fill('sw.js', {
  '@VERSION@': version,
  '@FILES@': JSON.stringify(['./', ...kept.filter((n) => n !== 'index.html')]),
});

// The compressed copies: remade only when the file's bytes changed, so an
// unchanged build costs no compression; none where it would not shrink.
const packers = {
  '.gz': { pack: (b) => gzipSync(b, { level: 9 }), unpack: gunzipSync },
  '.br': {
    pack: (b) => brotliCompressSync(b, {
      params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: b.length },
    }),
    unpack: brotliDecompressSync,
  },
};
let raw = 0, packed = 0;
for (const name of [...kept, 'sw.js']) {
  const bytes = readFileSync(join(page, name));
  raw += bytes.length;
  let smallest = bytes.length;
  for (const [suffix, { pack, unpack }] of Object.entries(packers)) {
    const path = join(page, name + suffix);
    let copy = null;
    if (existsSync(path)) {
      copy = readFileSync(path);
      try {
        if (!unpack(copy).equals(bytes)) copy = null;
      } catch {
        copy = null;
      }
    }
    if (!copy) copy = pack(bytes);
    if (copy.length < bytes.length * 0.9) {
      if (!existsSync(path) || !readFileSync(path).equals(copy)) writeFileSync(path, copy);
      smallest = Math.min(smallest, copy.length);
    } else if (existsSync(path)) {
      unlinkSync(path);
    }
  }
  packed += smallest;
}
// Copies of files that are gone.
for (const name of readdirSync(page)) {
  if (isCopy(name) && !existsSync(join(page, name.slice(0, -3)))) unlinkSync(join(page, name));
}
console.log(`page: ${kept.length} files, version ${version}, ${raw} bytes, ${packed} compressed`);
