// Reads one JSON array [input, base] per line (base may be null) and writes,
// for each, one JSON line with the URL API's getters of new URL(input, base),
// or {"failure": true} where the constructor throws.
'use strict';
const readline = require('readline');

const getters = ['href', 'origin', 'protocol', 'username', 'password', 'host', 'hostname', 'port', 'pathname',
                 'search', 'hash'];
const lines = readline.createInterface({input: process.stdin, crlfDelay: Infinity});
const out = [];
lines.on('line', (line) => {
  const [input, base] = JSON.parse(line);
  let record;
  try {
    const url = base === null ? new URL(input) : new URL(input, base);
    record = Object.fromEntries(getters.map((name) => [name, url[name]]));
  } catch (error) {
    record = {failure: true};
  }
  out.push(JSON.stringify(record));
});
lines.on('close', () => process.stdout.write(out.join('\n') + (out.length ? '\n' : '')));
