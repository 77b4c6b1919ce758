// One turn of the soak, run in whichever page is showing: bridge calls (one
// at a time, then a hundred at once) and a notification (download.js adds a
// download to some turns). The page
// on /app/ reaches the bridge over the custom scheme, the one on
// /app/other.html over the message handler (its content-security rule
// blocks the scheme). The runner then moves the window on with next.js.
const turn = Number(sessionStorage.getItem('turn') || 0) + 1;
sessionStorage.setItem('turn', String(turn));
const invoke = window.__SHELL_INTERNALS__.invoke;
for (let i = 0; i < 100; i++) {
  if ((await invoke('plugin:notification|is_permission_granted')) !== true) throw new Error('call failed');
}
const all = await Promise.all(Array.from({ length: 100 }, () => invoke('plugin:notification|is_permission_granted')));
if (!all.every((granted) => granted === true)) throw new Error('concurrent call failed');
new Notification('soak ' + turn, { body: 'turn ' + turn });
return { turn, page: location.pathname };
