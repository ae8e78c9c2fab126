// A WebSocket client of the few parts that a browser's own protocol server needs (RFC 6455):
// the opening handshake, text messages in masked frames, fragments, ping and close. Node's
// own WebSocket is not in every Node version that Debian carries, and no npm package is used.
import {createHash, randomBytes} from 'node:crypto';
import {connect} from 'node:net';

const GUID = '258EAFA5-E914-47DA-95CA-C5AB0DC85B11';
const TEXT = 0x1;
const CLOSE = 0x8;
const PING = 0x9;
const PONG = 0xa;

export class WebSocket {
  // Resolves when the server has accepted the connection to `url` (ws://host:port/path).
  static open(url, timeoutMs = 10000) {
    const {hostname, port, pathname, search} = new URL(url);
    const key = randomBytes(16).toString('base64');
    return new Promise((resolve, reject) => {
      const socket = connect(Number(port), hostname);
      const timer = setTimeout(() => { socket.destroy(); reject(new Error(`no WebSocket at ${url}`)); }, timeoutMs);
      let head = Buffer.alloc(0);
      const onData = (chunk) => {
        head = Buffer.concat([head, chunk]);
        const end = head.indexOf('\r\n\r\n');
        if (end < 0) return;
        socket.off('data', onData);
        clearTimeout(timer);
        const lines = head.subarray(0, end).toString('latin1').split('\r\n');
        const accept = createHash('sha1').update(key + GUID).digest('base64');
        const answer = lines.find((l) => /^sec-websocket-accept:/i.test(l));
        if (!/^HTTP\/1\.1 101\b/.test(lines[0]) || !answer || answer.split(':')[1].trim() !== accept) {
          socket.destroy();
          reject(new Error(`the server at ${url} refused the WebSocket: ${lines[0]}`));
          return;
        }
        const ws = new WebSocket(socket);
        resolve(ws);
        ws.receive(head.subarray(end + 4));
      };
      socket.on('data', onData);
      socket.on('error', (err) => { clearTimeout(timer); reject(err); });
      socket.on('connect', () => {
        socket.write(`GET ${pathname}${search} HTTP/1.1\r\nHost: ${hostname}:${port}\r\nUpgrade: websocket\r\n` +
          `Connection: Upgrade\r\nSec-WebSocket-Key: ${key}\r\nSec-WebSocket-Version: 13\r\n\r\n`);
      });
    });
  }

  constructor(socket) {
    this.socket = socket;
    this.buffered = Buffer.alloc(0);
    this.fragments = [];
    this.onmessage = () => {};
    this.onclose = () => {};
    this.closed = false;
    socket.on('data', (chunk) => this.receive(chunk));
    socket.on('close', () => this.ended());
    socket.on('error', () => this.ended());
  }

  ended() {
    if (this.closed) return;
    this.closed = true;
    this.onclose();
  }

  // Takes in bytes from the server; hands each whole text message to onmessage.
  receive(chunk) {
    this.buffered = Buffer.concat([this.buffered, chunk]);
    for (;;) {
      const b = this.buffered;
      if (b.length < 2) return;
      const fin = (b[0] & 0x80) !== 0;
      const opcode = b[0] & 0x0f;
      const masked = (b[1] & 0x80) !== 0;
      let length = b[1] & 0x7f;
      let at = 2;
      if (length === 126) {
        if (b.length < 4) return;
        length = b.readUInt16BE(2);
        at = 4;
      } else if (length === 127) {
        if (b.length < 10) return;
        length = Number(b.readBigUInt64BE(2));
        at = 10;
      }
      const mask = masked ? b.subarray(at, at + 4) : null;
      if (masked) at += 4;
      if (b.length < at + length) return;
      const payload = Buffer.from(b.subarray(at, at + length));
      this.buffered = b.subarray(at + length);
      if (mask) for (let i = 0; i < payload.length; ++i) payload[i] ^= mask[i % 4];
      if (opcode === PING) {
        this.frame(PONG, payload);
      } else if (opcode === CLOSE) {
        if (!this.closed) this.frame(CLOSE, payload.subarray(0, 2));
        this.socket.end();
        this.ended();
      } else if (opcode !== PONG) {
        // A text or binary message, or a continuation of one.
        this.fragments.push(payload);
        if (fin) {
          const message = Buffer.concat(this.fragments);
          this.fragments = [];
          this.onmessage(message.toString('utf8'));
        }
      }
    }
  }

  // One frame, masked as a client's must be.
  frame(opcode, payload) {
    if (this.socket.destroyed) return;
    const mask = randomBytes(4);
    let head;
    if (payload.length < 126) {
      head = Buffer.from([0x80 | opcode, 0x80 | payload.length]);
    } else if (payload.length < 0x10000) {
      head = Buffer.alloc(4);
      head[0] = 0x80 | opcode;
      head[1] = 0x80 | 126;
      head.writeUInt16BE(payload.length, 2);
    } else {
      head = Buffer.alloc(10);
      head[0] = 0x80 | opcode;
      head[1] = 0x80 | 127;
      head.writeBigUInt64BE(BigInt(payload.length), 2);
    }
    const body = Buffer.from(payload);
    for (let i = 0; i < body.length; ++i) body[i] ^= mask[i % 4];
    this.socket.write(Buffer.concat([head, mask, body]));
  }

  send(text) {
    if (this.closed) throw new Error('the WebSocket is closed');
    this.frame(TEXT, Buffer.from(text, 'utf8'));
  }

  close() {
    if (this.closed) return;
    this.frame(CLOSE, Buffer.from([0x03, 0xe8]));  // 1000, a normal closure
    this.socket.end();
    this.ended();
  }
}
