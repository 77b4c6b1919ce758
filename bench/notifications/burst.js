// Times a bridge call at rest, then again right after a burst of
// notifications whose deliveries all wait on a slowly answering server.
const config = await bench.config();
await bench.timeCalls(config.warm_up_calls);
const rest = await bench.timeCalls(config.calls);

const burstStart = bench.now();
for (let i = 0; i < config.burst; ++i) new Notification('burst ' + i);
// Stop well before the server's first answer can arrive.
const during = await bench.timeCalls(config.calls, burstStart + config.window_ms);
const duringEnd = bench.now();

await bench.whenPresent('all-received');
return {rest, during, burst_start: burstStart, during_end: duringEnd};
