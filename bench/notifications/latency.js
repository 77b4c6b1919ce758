// Sends notifications one at a time, spaced out so that each is delivered
// alone, and returns when each was constructed; the runner matches these
// with the test server's receipt times by title.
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
return {clock_step_ms: clockStep, clock_offset_ms: clockOffset, isolated: self.crossOriginIsolated, sent};
