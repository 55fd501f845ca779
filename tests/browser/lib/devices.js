// The two kinds of device the page is checked on: a desktop window with a
// mouse and a phone held upright, with touch.
const { test } = require('./fixtures');

const DEVICES = {
  desktop: { viewport: { width: 1280, height: 800 } },
  phone: { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true },
};

// Defines the tests of `define` once per device, each in a group named after it.
function onEachDevice(define) {
  for (const [name, options] of Object.entries(DEVICES)) {
    test.describe(name, () => {
      test.use(options);
      define(name);
    });
  }
}

module.exports = { DEVICES, onEachDevice };
