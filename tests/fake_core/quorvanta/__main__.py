"""Entry point: python -m quorvanta --launch-id <id>, run with the runtime root as working directory."""
import argparse
import os
import sys

from . import scenarios, server


def main(argv):
    # Recorded first, before this program opens anything of its own.
    inherited_fds = scenarios.open_descriptors()
    parser = argparse.ArgumentParser(prog="quorvanta")
    parser.add_argument("--launch-id", required=True)
    args = parser.parse_args(argv)

    data_dir = os.environ.get("QUORVANTA_DATA_DIR", ".")
    scenario = scenarios.load(data_dir)
    scenarios.record_start(data_dir, args.launch_id, inherited_fds)

    core = server.FakeCore(data_dir, args.launch_id, scenario)
    scenario.before_handshake(data_dir)
    if not scenario.print_handshake(core):
        return scenario.exit_code
    scenario.after_ready()
    core.serve_forever()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
