// Lays out the last files of the web site, once everything else is in SITE: the index of
// the standard pictures (pictures.json: each file of SITE/pictures/ with its size, in name
// order), and the service worker (sw.js, from the page's template) with the name of each
// file of the site and its SHA-256. The build's name is a digest of all of them, so that any
// change of any file makes a new build that the browsers keep apart from the old one.
//
//   node tools/web/site.mjs SITE SW_TEMPLATE
import {createHash} from 'node:crypto';
import {readFileSync, readdirSync, statSync, writeFileSync} from 'node:fs';
import {join, relative} from 'node:path';

const [site, template] = process.argv.slice(2);
if (!site || !template) {
  console.error('usage: node tools/web/site.mjs SITE SW_TEMPLATE');
  process.exit(2);
}

const byName = (a, b) => (a < b ? -1 : a > b ? 1 : 0);
const pictures = readdirSync(join(site, 'pictures')).sort(byName)
  .filter((name) => statSync(join(site, 'pictures', name)).isFile())
  .map((name) => ({name, size: statSync(join(site, 'pictures', name)).size}));
writeFileSync(join(site, 'pictures.json'), JSON.stringify(pictures) + '\n');

function filesBelow(folder) {
  const out = [];
  for (const entry of readdirSync(folder, {withFileTypes: true}).sort((a, b) => byName(a.name, b.name))) {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) out.push(...filesBelow(path));
    else if (entry.isFile()) out.push(path);
  }
  return out;
}
const files = {};
for (const path of filesBelow(site)) {
  const name = relative(site, path).split('\\').join('/');
  if (name === 'sw.js') continue;
  files[name] = createHash('sha256').update(readFileSync(path)).digest('hex');
}
const build = createHash('sha256').update(Object.entries(files).map(([n, d]) => `${d}  ${n}\n`).join(''))
  .digest('hex').slice(0, 16);
const literal = JSON.stringify(files).replace(/\\/g, '\\\\').replace(/'/g, "\\'");
const worker = readFileSync(template, 'utf8').replace('@BUILD@', build).replace('@FILES@', () => literal);
writeFileSync(join(site, 'sw.js'), worker);
console.log(`web: build ${build}, ${Object.keys(files).length} files, ${pictures.length} standard pictures`);
