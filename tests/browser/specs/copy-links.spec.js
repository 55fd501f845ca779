// Copied links: through the clipboard where the page has one (a secure
// context), by the selected-text copy where it has none (plain HTTP on the
// network) or the clipboard refuses, and shown selected for a copy by hand
// where both fail.
const { test, expect } = require('../lib/fixtures');
const { openShare, writeTree, rowNamed, expectToast } = require('../lib/page');

// What the browser gives the page, set up before the page loads: `clipboard`
// is 'grants', 'refuses' or 'absent'; `copyCommand` whether the copy of the
// selection works. Every copy of a selection is logged with the text it
// copied; the browser's own clipboard stays reachable for the test as
// window.realClipboard.
function browserOffers(page, { clipboard, copyCommand }) {
  return page.addInitScript(({ clipboard, copyCommand }) => {
    window.copyLog = [];
    document.addEventListener('copy', event => {
      const field = event.target;
      const text = field && typeof field.value === 'string'
        ? field.value.slice(field.selectionStart, field.selectionEnd) : String(getSelection());
      window.copyLog.push(text);
    }, true);
    const real = Object.getOwnPropertyDescriptor(Navigator.prototype, 'clipboard').get.call(navigator);
    window.realClipboard = real;
    const refusing = { writeText: () => Promise.reject(new DOMException('not allowed', 'NotAllowedError')) };
    const offered = { grants: real, refuses: refusing, absent: undefined }[clipboard];
    Object.defineProperty(Navigator.prototype, 'clipboard', { configurable: true, get: () => offered });
    if (!copyCommand) {
      const execCommand = document.execCommand.bind(document);
      document.execCommand = command => (command === 'copy' ? false : execCommand(command));
    }
  }, { clipboard, copyCommand });
}

test.describe('copy links', () => {
  for (const { what, clipboard, copyCommand, copied, bySelection } of [
    { what: 'with clipboard access the links go through the clipboard',
      clipboard: 'grants', copyCommand: true, copied: true, bySelection: false },
    { what: 'without a clipboard (plain HTTP) the links are copied as selected text',
      clipboard: 'absent', copyCommand: true, copied: true, bySelection: true },
    { what: 'with a clipboard that refuses the links are copied as selected text',
      clipboard: 'refuses', copyCommand: true, copied: true, bySelection: true },
    { what: 'with neither the links are shown selected, to copy by hand',
      clipboard: 'absent', copyCommand: false, copied: false, bySelection: false },
  ]) {
    test(what, async ({ page, server, share, context }) => {
      writeTree(share, { 'sub/f g.txt': 'f' });
      await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: server.url });
      await browserOffers(page, { clipboard, copyCommand });
      await openShare(page, server);
      const fileLink = `${server.url}/dl/sub%2Ff%20g.txt`;
      const copyFileLink = async () => {
        await rowNamed(page, 'sub').locator('.file-icon').click();
        await rowNamed(page, 'f g.txt').locator('.file-btn.copy').click();
      };
      const onClipboard = () => page.evaluate(() => window.realClipboard.readText());
      const selected = () => page.evaluate(() => String(getSelection()));
      const lastToast = page.locator('#toast-container .toast').last();

      await page.evaluate(() => window.realClipboard.writeText('before'));
      await page.click('#copy-url-btn');
      if (copied) {
        await expectToast(page, 'ℹ️ 🔗 Link copied!');
        await expect.poll(onClipboard).toBe(server.url);
      } else {
        await expectToast(page, `⚠️ Copy: ${server.url}`);
        await expect(lastToast).toHaveClass(/\bmanual-copy\b/);
        expect(await selected()).toBe(server.url);
        expect(await onClipboard()).toBe('before');
      }

      await copyFileLink();
      if (copied) {
        await expect.poll(onClipboard).toBe(fileLink);
        await expectToast(page, 'ℹ️ 🔗 Link copied!');
      } else {
        await expectToast(page, `ℹ️ ${fileLink}`);
        await expect(lastToast).toHaveClass(/\bmanual-copy\b/);
        expect(await selected()).toBe(fileLink);
        expect(await onClipboard()).toBe('before');
      }
      expect(await page.evaluate(() => window.copyLog)).toEqual(bySelection ? [server.url, fileLink] : []);
      // The out-of-sight field of the selected-text copy is gone again.
      await expect(page.locator('body > textarea')).toHaveCount(0);
    });
  }
});
