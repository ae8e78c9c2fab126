// The engines the web tests run in, each behind one small interface that its protocol's
// client offers:
//
//   name                      'chromium', 'firefox' or 'webkit'
//   features                  a Set of what it can do beyond the interface ('touch',
//                             'scale', 'files', 'audio', 'devtools'; see cases.mjs)
//   navigate(url)             loads the page and waits for its load event
//   evaluate(script)          the value of a script (an expression, or statements) run as
//                             the page's global code, as plain data; a promise is awaited;
//                             an exception in the page throws
//   screenshot()              the viewport as a PNG (a Buffer)
//   pointer(kind, events)     a gesture of 'mouse' (its left button) or 'touch' (one finger):
//                             [{type: 'down' | 'move' | 'up', x, y}] in the viewport's CSS
//                             pixels, dispatched in turn
//   setViewport(size)         {width, height[, deviceScaleFactor][, touch]} in CSS pixels;
//                             null puts back the one every engine starts with, 600 x 800
//                             at a ratio of 1; throws when the engine cannot give it
//   setFiles(selector, paths) gives the files to the file input that the selector finds
//   console                   the page's console lines, as far as the protocol tells them
//   devtools                  the DevTools protocol (send, on), for Chromium-only cases
//   lost(err)                 after a case failed with err: why the browser can run no
//                             more cases (it, or its page's process, has ended), or null
//   close()                   ends the browser and removes its profile
//
// Chromium is driven over the DevTools protocol (cdp.mjs), Firefox over WebDriver BiDi
// (bidi.mjs), WebKit over W3C WebDriver (webdriver.mjs).
import {Firefox} from './bidi.mjs';
import {Browser} from './cdp.mjs';
import {WebKit} from './webdriver.mjs';

const CLIENTS = {chromium: Browser, firefox: Firefox, webkit: WebKit};
export const ENGINES = Object.keys(CLIENTS);

// The engine's browser, started, with the viewport every engine starts with.
export async function launch(name) {
  if (!CLIENTS[name]) throw new Error(`no engine named ${name} (engines: ${ENGINES.join(', ')})`);
  const engine = await CLIENTS[name].launch();
  try {
    await engine.setViewport(null);
  } catch (err) {
    await engine.close();
    throw err;
  }
  return engine;
}
