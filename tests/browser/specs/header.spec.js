// The page header on every width a phone comes in, and on a desktop: each
// thing it shows fits in the window and is shown whole (never a title cut to
// its first letter or an address cut to "h.."), the share's address can be
// read in full, and every button can be seen, reached and pressed, with the
// browser's install offer and without.
const { test, expect } = require('../lib/fixtures');
const { DEVICES, onEachDevice } = require('../lib/devices');
const { openShare } = require('../lib/page');

// Phones held upright, narrowest to widest; on a desktop, the narrowest
// window that still gets the wide header and two common ones.
const WIDTHS = { phone: [320, 360, 390, 430], desktop: [641, 768, 1280] };

// The smallest button a fingertip hits reliably, in CSS pixels.
const TOUCH_TARGET = 40;

// The header stays put while the list scrolls under it: on a phone it may
// take no more than an eighth of an 844 px high screen from the files.
const PHONE_HEADER_MAX_HEIGHT = 844 / 8;

// What is wrong with the header as drawn now, one line per fault: anything
// drawn outside the window or the header's own band, and any block whose
// content is wider than the room it shows it in (cut off or elided).
function headerFaults(page) {
  return page.evaluate(() => {
    const header = document.querySelector('body > header');
    const band = header.getBoundingClientRect();
    const name = element => element.id ? '#' + element.id : element.tagName.toLowerCase() + '.' + element.className;
    const faults = [];
    for (const element of header.querySelectorAll('*')) {
      const box = element.getBoundingClientRect();
      const style = getComputedStyle(element);
      if (box.width === 0 || box.height === 0 || style.visibility !== 'visible') continue;
      if (box.left < 0 || box.right > innerWidth) faults.push(`${name(element)} spans ${box.left}..${box.right} of ${innerWidth}px`);
      if (box.top < band.top || box.bottom > band.bottom) faults.push(`${name(element)} sticks out of the header`);
      const block = style.display !== 'inline' && element.textContent.trim() !== '';
      if (block && element.scrollWidth > element.clientWidth) {
        faults.push(`${name(element)} shows ${element.clientWidth} of its ${element.scrollWidth}px`);
      }
    }
    return faults;
  });
}

// Whether the centre of the control is the control itself (nothing lies on it).
function ownsItsCentre(locator) {
  return locator.evaluate(element => {
    const box = element.getBoundingClientRect();
    const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    return hit !== null && element.contains(hit);
  });
}

// A stand-in for the browser's install offer that counts its prompts.
function offerInstall(page) {
  return page.evaluate(() => {
    window.prompts = 0;
    const offer = new Event('beforeinstallprompt', { cancelable: true });
    offer.prompt = () => { window.prompts += 1; return Promise.resolve(); };
    window.dispatchEvent(offer);
  });
}

// Each header button: what to note before it is pressed, and what pressing
// it must have done.
const CONTROLS = [
  {
    selector: '#theme-toggle',
    note: page => page.evaluate(() => document.body.className),
    check: (page, before) => expect.poll(() => page.evaluate(() => document.body.className)).not.toBe(before),
  },
  {
    selector: '#about-toggle',
    note: () => null,
    async check(page) {
      await expect(page.locator('#about-modal')).toHaveClass(/\bopen\b/);
      await page.click('.about-close');
      await expect(page.locator('#about-modal')).not.toHaveClass(/\bopen\b/);
    },
  },
  {
    selector: '#install-btn',
    offeredOnly: true,
    note: page => page.evaluate(() => window.prompts),
    check: (page, before) => expect.poll(() => page.evaluate(() => window.prompts)).toBe(before + 1),
  },
];

onEachDevice(device => {
  for (const width of WIDTHS[device]) {
    test(`${width}px wide: the header fits, shows its text whole and every button can be pressed`, async ({ page, server }) => {
      // Every button pressed twice, the About card opened and shut from the
      // sanitized server each time: more steps than most tests of the suite.
      test.slow();
      await page.setViewportSize({ width, height: 844 });
      await openShare(page, server);
      for (const offered of [false, true]) {
        if (offered) await offerInstall(page);
        const where = `${width}px wide, ${offered ? 'with' : 'without'} the install offer`;
        await expect.poll(() => headerFaults(page), { message: where }).toEqual([]);

        await expect(page.locator('#logo-wrap img'), where).toBeVisible();
        await expect(page.locator('#lan-url-display'), where).toBeVisible();
        await expect(page.locator('#lan-url-display'), where).toHaveText(server.url);
        const header = await page.locator('body > header').boundingBox();
        if (device === 'phone') expect(header.height, where).toBeLessThanOrEqual(PHONE_HEADER_MAX_HEIGHT);
        // The wide header as it always was: the title, with the address under it, beside the logo.
        if (device === 'desktop') {
          await expect(page.locator('body > header h1'), where).toBeVisible();
          const logo = await page.locator('#logo-wrap img').boundingBox();
          const address = await page.locator('#lan-url-display').boundingBox();
          expect(address.x, where).toBeGreaterThan(logo.x + logo.width);
        }

        for (const control of CONTROLS) {
          const button = page.locator(control.selector);
          if (control.offeredOnly && !offered) {
            await expect(button, where).toBeHidden();
            continue;
          }
          const what = `${control.selector} at ${where}`;
          await expect(button, what).toBeInViewport({ ratio: 1 });
          expect(await ownsItsCentre(button), `${what}: something lies on it`).toBe(true);
          const box = await button.boundingBox();
          const before = await control.note(page);
          if (device === 'phone') {
            expect(Math.min(box.width, box.height), `${what}: too small to tap`).toBeGreaterThanOrEqual(TOUCH_TARGET);
            await button.tap();
          } else {
            await button.click();
          }
          await control.check(page, before);
        }
      }
    });
  }
});

// The longest address a share can have: a full IPv6 one, with a five-digit port.
const LONG_ADDRESS = 'http://[fd4e:8a2c:91b7:3f05:a1b2:c3d4:e5f6:789a]:65535';

test.describe('phone', () => {
  test.use(DEVICES.phone);
  test('the narrowest phone shows the longest address a share can have, whole', async ({ page, server }) => {
    await page.setViewportSize({ width: WIDTHS.phone[0], height: 844 });
    await openShare(page, server);
    await page.locator('#lan-url-display').evaluate((element, address) => { element.textContent = address; }, LONG_ADDRESS);
    await expect.poll(() => headerFaults(page)).toEqual([]);
    await expect(page.locator('#lan-url-display')).toHaveText(LONG_ADDRESS);
    const header = await page.locator('body > header').boundingBox();
    expect(header.height).toBeLessThanOrEqual(PHONE_HEADER_MAX_HEIGHT);
  });
});
