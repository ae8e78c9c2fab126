// The web site's end-to-end tests: the table of cases.mjs, run in each engine of
// engines.mjs (Chromium, Firefox, WebKit) with one browser for each, the engines side by
// side. A case that needs what an engine cannot do is reported as skipped there, with why.
//
//   node tests/web/run.mjs --site SITE --native NATIVE_BUILD --out FOLDER
//                          [--engines chromium,firefox,webkit] [--only NAME]
//
// Screenshots (the page, and the canvas alone) go to FOLDER/ENGINE, the measured figures to
// FOLDER/figures.json.
import {mkdirSync, rmSync, writeFileSync} from 'node:fs';
import {join, resolve} from 'node:path';

import {cases} from './cases.mjs';
import {ENGINES, launch} from './engines.mjs';
import {Failure, Page, setHeadlessFolder} from './page.mjs';
import {serve} from './server.mjs';

const USAGE = 'usage: node tests/web/run.mjs --site SITE --native NATIVE_BUILD --out FOLDER ' +
  `[--engines ${ENGINES.join(',')}] [--only NAME]`;
const options = {engines: ENGINES.join(',')};
for (let i = 2; i < process.argv.length; i += 2) options[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
for (const name of ['site', 'native', 'out']) {
  if (!options[name]) {
    console.error(USAGE);
    process.exit(2);
  }
}
const site = resolve(options.site);
const native = resolve(options.native);
const out = resolve(options.out);
const engines = options.engines.split(',').filter((e) => e);
for (const e of engines) {
  if (!ENGINES.includes(e)) {
    console.error(`no engine named ${e}\n${USAGE}`);
    process.exit(2);
  }
}
const chosen = options.only ? cases.filter((c) => c.name === options.only) : cases;
if (chosen.length === 0) {
  console.error(`no case named ${options.only}`);
  process.exit(2);
}
rmSync(out, {recursive: true, force: true});
mkdirSync(out, {recursive: true});
setHeadlessFolder(out);

const counts = {passed: 0, failed: 0, skipped: 0};
const figures = {};
const report = (word, engine, name, text) => console.log(`${word.padEnd(5)} ${engine.padEnd(8)} ${name}${text}`);

// The whole table in one engine, with its own server and one browser.
async function runEngine(name) {
  const folder = join(out, name);
  mkdirSync(folder, {recursive: true});
  const server = await serve(site);
  figures[name] = {};
  let engine = null;
  let page = null;
  // A browser for the cases from index `from` on; false when none would start (each of them
  // then fails, saying why).
  const relaunch = async (from) => {
    if (engine !== null) await engine.close();
    engine = null;
    try {
      engine = await launch(name);
    } catch (err) {
      for (const c of chosen.slice(from)) {
        ++counts.failed;
        report('FAIL', name, c.name, `: the browser did not start: ${err.message}`);
      }
      return false;
    }
    page = new Page({engine, server, out: folder, site, native, figures: figures[name]});
    return true;
  };
  // One run of a case: null, or why it failed and, when the browser went under it, how.
  const attempt = async (c) => {
    try {
      await c.run(page);
      return null;
    } catch (err) {
      return {text: err instanceof Failure ? err.message : err.stack, lost: await engine.lost(err)};
    }
  };
  if (await relaunch(0)) {
    for (const [i, c] of chosen.entries()) {
      const missing = c.needs.filter((n) => !engine.features.has(n));
      if (missing.length > 0) {
        ++counts.skipped;
        report('skip', name, c.name, `: needs ${missing.join(', ')}, which ${name} does not offer`);
        continue;
      }
      const start = Date.now();
      let failure = await attempt(c);
      // A case that failed because the browser itself went (its process, or its page's,
      // ended under it) runs once more in a new browser; a case's own failure never does.
      if (failure !== null && failure.lost !== null) {
        report('retry', name, c.name, `: the browser was lost (${failure.lost}):\n${failure.text}`);
        if (!(await relaunch(i))) break;
        failure = await attempt(c);
      }
      if (failure === null) {
        ++counts.passed;
        report('ok', name, c.name, ` (${Date.now() - start} ms)`);
        continue;
      }
      ++counts.failed;
      if (failure.lost === null) {
        report('FAIL', name, c.name, `: ${failure.text}`);
        try { await page.keep(`failed-${c.name}`); } catch (e) { /* the browser is gone */ }
      } else {
        report('FAIL', name, c.name, `: the browser was lost again (${failure.lost}):\n${failure.text}`);
        if (i + 1 < chosen.length && !(await relaunch(i + 1))) break;
      }
    }
  }
  if (engine !== null) await engine.close();
  await server.close();
  const drag = figures[name].dragHandlingMs;
  if (drag) {
    const sorted = drag.slice().sort((a, b) => a - b);
    figures[name].dragHandling = {events: sorted.length, medianMs: sorted[Math.floor(sorted.length / 2)],
      maxMs: sorted[sorted.length - 1]};
    delete figures[name].dragHandlingMs;
  }
}

await Promise.all(engines.map(runEngine));

writeFileSync(join(out, 'figures.json'), JSON.stringify(figures, null, 2) + '\n');
console.log(`figures: ${JSON.stringify(figures)}`);
console.log(`screenshots in ${out}`);
console.log(`web: ${counts.passed} passed, ${counts.failed} failed, ${counts.skipped} skipped`);
process.exit(counts.failed > 0 ? 1 : 0);
