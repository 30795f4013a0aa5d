// Prints, as a JSON list, the values npm dotenv reads from each file named by the arguments after the first,
// which names the installed package.
const fs = require("fs");
const dotenv = require(process.argv[2]);
process.stdout.write(JSON.stringify(process.argv.slice(3).map((path) => dotenv.parse(fs.readFileSync(path)))));
