// A private X server (Debian's Xvfb) for what needs a display: it picks a free display
// number itself and tells it on a pipe (-displayfd), so that runs side by side never meet.
import {spawn} from 'node:child_process';

export async function startXvfb({width = 400, height = 400} = {}) {
  const child = spawn('Xvfb', ['-displayfd', '3', '-nolisten', 'tcp', '-noreset', '-br', '-screen', '0',
    `${width}x${height}x24`], {stdio: ['ignore', 'ignore', 'pipe', 'pipe']});
  let text = '';
  let stderr = '';
  child.stderr.on('data', (d) => { stderr = (stderr + d).slice(-4000); });
  await new Promise((resolveReady, reject) => {
    const timer = setTimeout(() => reject(new Error('Xvfb did not start\n' + stderr)), 20000);
    child.on('exit', () => { clearTimeout(timer); reject(new Error('Xvfb exited\n' + stderr)); });
    child.on('error', (err) => { clearTimeout(timer); reject(err); });
    child.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n')) {
        clearTimeout(timer);
        resolveReady();
      }
    });
  });
  return {
    child,
    display: ':' + text.trim(),
    stop() {
      return new Promise((r) => {
        if (child.exitCode !== null || child.signalCode !== null) return r();
        child.on('exit', r);
        child.kill();
      });
    },
  };
}
