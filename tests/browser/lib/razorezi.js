// Starts the real razorezi binary in console mode on a share folder, answers
// its two prompts, and reads the share's URL from its running line. Refuses
// any URL whose host is not on 127.0.0.0/8.
const { spawn } = require('node:child_process');

const RUNNING_PREFIX = '  \u2705 Razorezi running \u2192 ';
const TEST_PIN = '4821';

function requireLoopback(url) {
  const host = new URL(url).hostname;
  if (!/^127\.\d{1,3}\.\d{1,3}\.\d{1,3}$/.test(host)) {
    throw new Error(`refusing to test against non-loopback address ${url}`);
  }
}

class Razorezi {
  constructor(proc, url) {
    this.proc = proc;
    this.url = url;
    this.pin = TEST_PIN;
  }

  // Parallel workers share one namespace, so two servers may pick the same
  // free port at once and one of them fails to bind it: that one starts again.
  static async start(share, options = {}) {
    for (let attempt = 1; ; attempt++) {
      try {
        return await Razorezi.startOnce(share, options);
      } catch (error) {
        if (attempt >= 5 || !/Address already in use/.test(error.message)) throw error;
        await new Promise(resolve => setTimeout(resolve, 100 + Math.random() * 400));
      }
    }
  }

  // `access`: the access mode (RAZOREZI_ACCESS); the program's default when absent.
  static startOnce(share, { timeoutMs = 30_000, access } = {}) {
    const bin = process.env.RAZOREZI_BIN;
    if (!bin) throw new Error('RAZOREZI_BIN is not set');
    if (process.env.RAZOREZI_IN_NETNS !== '1') throw new Error('run the browser suite through scripts/netns');
    const env = { ...process.env, RAZOREZI_NO_BROWSER: '1', RAZOREZI_DEFAULT_PIN: TEST_PIN };
    for (const key of ['DISPLAY', 'WAYLAND_DISPLAY', 'QT_QPA_PLATFORM']) delete env[key];
    if (access) env.RAZOREZI_ACCESS = access;
    const proc = spawn(bin, [], { env, stdio: ['pipe', 'pipe', 'pipe'] });
    const output = { stdout: '', stderr: '' };
    proc.stdout.setEncoding('utf8').on('data', chunk => { output.stdout += chunk; });
    proc.stderr.setEncoding('utf8').on('data', chunk => { output.stderr += chunk; });
    // The folder, then an empty answer: the PIN is RAZOREZI_DEFAULT_PIN.
    proc.stdin.end(`${share}\n\n`);
    return new Promise((resolve, reject) => {
      let settled = false;
      const fail = why => {
        if (settled) return;
        settled = true;
        clearInterval(poll);
        clearTimeout(timer);
        proc.kill('SIGKILL');
        reject(new Error(`${why}\nstdout: ${output.stdout}\nstderr: ${output.stderr}`));
      };
      const poll = setInterval(() => {
        const at = output.stdout.indexOf(RUNNING_PREFIX);
        if (at < 0) return;
        const end = output.stdout.indexOf('\n', at);
        if (end < 0) return;
        settled = true;
        clearInterval(poll);
        clearTimeout(timer);
        const url = output.stdout.slice(at + RUNNING_PREFIX.length, end).trim();
        try {
          requireLoopback(url);
        } catch (error) {
          proc.kill('SIGKILL');
          reject(error);
          return;
        }
        const server = new Razorezi(proc, url);
        server.output = output;
        resolve(server);
      }, 20);
      const timer = setTimeout(() => fail('razorezi did not start'), timeoutMs);
      proc.on('exit', code => fail(`razorezi exited early with ${code}`));
    });
  }

  // The WebSocket URL as the page gets it, read from /api/meta's "WS Port".
  async wsUrl() {
    const meta = await (await fetch(this.url + '/api/meta')).json();
    return `ws://${new URL(this.url).hostname}:${meta['WS Port']}`;
  }

  stop() {
    if (this.proc.exitCode !== null || this.proc.signalCode !== null) return Promise.resolve();
    return new Promise(resolve => {
      const killer = setTimeout(() => this.proc.kill('SIGKILL'), 10_000);
      this.proc.once('exit', () => { clearTimeout(killer); resolve(); });
      this.proc.kill('SIGINT');
    });
  }
}

module.exports = { Razorezi, requireLoopback, TEST_PIN };
