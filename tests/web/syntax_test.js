// Every script given parses, each as node reads it (the page's scripts as the
// modules they are, by their folder's package.json): `node --check` on each.
//
// usage: node syntax_test.js SCRIPT...
'use strict';
const {spawnSync} = require('child_process');

let failed = 0;
for (const script of process.argv.slice(2)) {
  const result = spawnSync(process.execPath, ['--check', script], {encoding: 'utf8'});
  if (result.status === 0) {
    console.log(`ok: ${script}`);
  } else {
    failed += 1;
    console.error(`${script} does not parse:\n${result.stderr}`);
  }
}
process.exit(failed > 0 || process.argv.length < 3 ? 1 : 0);
