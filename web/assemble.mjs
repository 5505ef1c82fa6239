// Puts the page's own files beside the game's in the page folder, and writes
// the offline cache's list of every file with a version that changes with
// their bytes.
//
//   node web/assemble.mjs SOURCE_DIR PAGE_DIR
import { createHash } from 'node:crypto';
import { copyFileSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [source, page] = process.argv.slice(2);
if (!source || !page) {
  console.error('usage: node assemble.mjs SOURCE_DIR PAGE_DIR');
  process.exit(2);
}
for (const name of readdirSync(source)) {
  if (name !== 'sw.js') copyFileSync(join(source, name), join(page, name));
}
const cached = readdirSync(page).filter((n) => n !== 'sw.js' && !n.startsWith('.')).sort();
for (const needed of ['index.html', 'fivekeys.js', 'fivekeys.wasm', 'fivekeys.data', 'icon-192.png']) {
  if (!cached.includes(needed)) {
    console.error(`assemble: ${needed} is missing from ${page}`);
    process.exit(1);
  }
}
const hash = createHash('sha256');
for (const name of cached) hash.update(name).update(readFileSync(join(page, name)));
const version = hash.digest('hex').slice(0, 16);
const worker = readFileSync(join(source, 'sw.js'), 'utf8')
  .replace('@VERSION@', version)
  .replace('@FILES@', JSON.stringify(['./', ...cached]));
writeFileSync(join(page, 'sw.js'), worker);
console.log(`page: ${cached.length} files, version ${version}`);
