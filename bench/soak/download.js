// The download of a soak turn: a file from the served site into the XDG
// Downloads folder, started by the page itself. The shell lets a page start
// only three downloads in ten seconds without a user action, so the runner
// sends this at most every 3.5 s.
const turn = Number(sessionStorage.getItem('turn') || 0);
const link = document.createElement('a');
link.href = '/files/blob.bin';
link.download = 'soak-' + turn + '.bin';
document.body.append(link);
link.click();
return { download: link.download };
