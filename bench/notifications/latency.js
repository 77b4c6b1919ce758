// Sends notifications one at a time, spaced out so that each is delivered
// alone, and returns when each was constructed; the runner matches these
// with the test server's receipt times by title. Then times bridge calls
// spaced out the same way.
const config = await bench.config();
const clockStep = bench.clockStepMs();
const clockOffset = bench.wallClockOffsetMs();
const sent = [];
for (let i = 0; i < config.warm_up + config.count; ++i) {
  const title = (i < config.warm_up ? 'warm-up ' : 'measured ') + i;
  const at = bench.now();
  new Notification(title);
  sent.push([title, at]);
  await bench.pause(config.gap_ms);
}
// Leaving earlier would cancel deliveries still under way.
await bench.whenPresent('all-received');
// The floor's bridge part: a whole round trip of a call that reaches no
// server, spaced out the same way (threads that wait 30 ms wake slower than
// busy ones).
const calls = await bench.timeCalls(config.count, Infinity, config.gap_ms);
return {clock_step_ms: clockStep, clock_offset_ms: clockOffset, isolated: self.crossOriginIsolated, sent, calls};
