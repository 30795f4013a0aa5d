# Prints, as a JSON list, the values python-dotenv reads from each file named by the arguments.
import json
import logging
import sys

from dotenv import dotenv_values

# Lines it cannot parse are what some tests look for; its warnings about them are noise there.
logging.getLogger("dotenv.main").setLevel(logging.ERROR)


def read(path):
    values = dotenv_values(path, interpolate=False)
    return {key: value for key, value in values.items() if value is not None}


json.dump([read(path) for path in sys.argv[1:]], sys.stdout)
