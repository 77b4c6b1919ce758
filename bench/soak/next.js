// Moves the window to the other soak page, after the script has answered.
const next = location.pathname.endsWith('other.html') ? '/app/' : '/app/other.html';
setTimeout(() => location.assign(next), 0);
return next;
