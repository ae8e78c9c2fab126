// The engines the web tests run in, each behind one small interface that its protocol's
// client offers:
//
//   name                      'chromium', 'firefox' or 'webkit'
//   features                  a Set of what it can do beyond the interface ('touch',
//                             'scale', 'files', 'audio', 'devtools'; see cases.mjs)
//   navigate(url)             loads the page and waits for its load event
//   evaluate(expression)      the expression's value in the page (JSON-like), promises
//                             awaited; an exception in the page throws
//   screenshot()              the viewport as a PNG (a Buffer)
//   pointer(kind, events)     a gesture of 'mouse' (its left button) or 'touch' (one finger):
//                             [{type: 'down' | 'move' | 'up', x, y}] in the viewport's CSS
//                             pixels, dispatched in turn
//   setViewport(size)         {width, height[, deviceScaleFactor][, touch]} in CSS pixels;
//                             null puts back the size it started with
//   setFiles(selector, paths) gives the files to the file input that the selector finds
//   console                   the page's console lines, as far as the protocol tells them
//   devtools                  the DevTools protocol (send, on), for Chromium-only cases
//   close()                   ends the browser and removes its profile
//
// Chromium is driven over the DevTools protocol (cdp.mjs), Firefox over WebDriver BiDi
// (bidi.mjs).
import {Firefox} from './bidi.mjs';
import {Browser} from './cdp.mjs';

export const ENGINES = ['chromium', 'firefox'];

export async function launch(name) {
  if (name === 'chromium') return Browser.launch();
  if (name === 'firefox') return Firefox.launch();
  throw new Error(`no engine named ${name} (engines: ${ENGINES.join(', ')})`);
}
