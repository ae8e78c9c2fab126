// The commands a protocol client has sent and not yet had answered, for the protocols whose
// answers carry the command's id and may come in any order (the DevTools protocol, WebDriver
// BiDi). A command that a browser never answers fails after a minute, rather than hanging the
// whole run, and every one fails when the browser goes.
export const COMMAND_TIMEOUT_MS = 60000;

export class PendingCommands {
  constructor() {
    this.nextId = 1;
    this.byId = new Map();
  }

  // A new command's id, and the promise of its answer.
  add(method) {
    const id = this.nextId++;
    const answer = new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.byId.delete(id);
        reject(new Error(`${method}: no answer within ${COMMAND_TIMEOUT_MS} ms`));
      }, COMMAND_TIMEOUT_MS);
      this.byId.set(id, {method, timer, resolve, reject});
    });
    return {id, answer};
  }

  // Settles command `id` with `result`, or with the protocol's error text when `error` is
  // given; false when no such command is waiting.
  settle(id, error, result) {
    const command = this.byId.get(id);
    if (command === undefined) return false;
    this.byId.delete(id);
    clearTimeout(command.timer);
    if (error) command.reject(new Error(`${command.method}: ${error}`));
    else command.resolve(result);
    return true;
  }

  failAll(err) {
    for (const command of this.byId.values()) {
      clearTimeout(command.timer);
      command.reject(err);
    }
    this.byId.clear();
  }
}
