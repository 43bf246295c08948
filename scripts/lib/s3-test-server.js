// Runs the S3-compatible test server on 127.0.0.1 on a port the system picks, with the buckets
// named on the command line, and writes the port to the given file once it listens.
// Usage: node s3-test-server.js <data folder> <port file> <bucket>...
'use strict';
const fs = require('fs');
const path = require('path');

const root = path.resolve(__dirname, '..', '..');
const S3rver = require(path.join(root, 'build', 'node', 'node_modules', '@20minutes', 's3rver'));

const [directory, portFile, ...buckets] = process.argv.slice(2);
const server = new S3rver({
  address: '127.0.0.1',
  port: 0,
  silent: true,
  directory,
  vhostBuckets: false,
  allowMismatchedSignatures: false,
  configureBuckets: buckets.map((name) => ({ name, configs: [] })),
});
server.run().then(
  ({ port }) => {
    fs.writeFileSync(portFile + '.tmp', String(port));
    fs.renameSync(portFile + '.tmp', portFile);
  },
  (error) => {
    console.error(`s3 test server failed: ${error.message}`);
    process.exit(1);
  },
);
for (const signal of ['SIGTERM', 'SIGINT']) {
  process.on(signal, () => server.close().finally(() => process.exit(0)));
}
