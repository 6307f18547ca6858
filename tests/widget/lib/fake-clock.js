// A manual clock for a jsdom window: replaces its timer functions and
// Date.now so that tests step time explicitly. Install before the scripts run.
'use strict';

function installFakeClock(win, start = 1_000_000) {
  let now = start;
  let nextId = 1;
  const timers = new Map(); // id -> { at, fn, every }
  const frames = [];
  win.setTimeout = (fn, ms = 0) => { const id = nextId++; timers.set(id, { at: now + Math.max(0, ms), fn }); return id; };
  win.clearTimeout = (id) => { timers.delete(id); };
  win.setInterval = (fn, ms = 0) => { const id = nextId++; timers.set(id, { at: now + ms, fn, every: Math.max(1, ms) }); return id; };
  win.clearInterval = (id) => { timers.delete(id); };
  win.requestAnimationFrame = (fn) => { frames.push(fn); return frames.length; };
  win.Date.now = () => now;

  const clock = {
    get now() { return now; },
    pendingTimers: () => timers.size,
    // Runs every timer due within ms, in time order, advancing the clock.
    tick(ms) {
      const end = now + ms;
      for (;;) {
        let dueId = null, due = null;
        for (const [id, t] of timers) if (t.at <= end && (!due || t.at < due.at)) { dueId = id; due = t; }
        if (!due) break;
        now = due.at;
        if (due.every) due.at += due.every; else timers.delete(dueId);
        due.fn();
      }
      now = end;
    },
    // Runs the animation-frame callbacks queued so far.
    frame() { const list = frames.splice(0); list.forEach((fn) => fn(now)); return list.length; },
  };
  return clock;
}

module.exports = { installFakeClock };
