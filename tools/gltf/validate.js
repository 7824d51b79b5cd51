// node tools/gltf/validate.js FILE.glb
// Runs the Khronos glTF validator on a file and prints its report: the counts of errors,
// warnings, infos and hints, then one line per issue. Exits 1 when the file has an error.
const fs = require("fs");
const validator = require("gltf-validator");

const file = process.argv[2];
validator
  .validateBytes(new Uint8Array(fs.readFileSync(file)), { maxIssues: 100 })
  .then((report) => {
    const issues = report.issues;
    console.log(`${file}: ${issues.numErrors} errors, ${issues.numWarnings} warnings, ` +
                `${issues.numInfos} infos, ${issues.numHints} hints (validator ${report.validatorVersion})`);
    for (const m of issues.messages) {
      console.log(`  ${["error", "warning", "info", "hint"][m.severity]} ${m.code}: ${m.message}` +
                  (m.pointer ? ` at ${m.pointer}` : ""));
    }
    process.exit(issues.numErrors > 0 ? 1 : 0);
  })
  .catch((error) => {
    console.log(`${file}: the validator failed: ${error}`);
    process.exit(2);
  });
