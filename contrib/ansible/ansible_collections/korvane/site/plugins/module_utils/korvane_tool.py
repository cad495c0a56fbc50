# Running the installed korvane command-line tool and reading its --json output.

import json


def run_korvane(module, arguments):
    """Runs korvane with arguments; gives (rc, parsed JSON or None, stdout, stderr)."""
    executable = module.params.get('korvane') or 'korvane'
    path = module.get_bin_path(executable, required=True) if '/' not in executable else executable
    rc, stdout, stderr = module.run_command([path] + arguments, check_rc=False)
    try:
        parsed = json.loads(stdout) if stdout.strip() else None
    except ValueError:
        parsed = None
    return rc, parsed, stdout, stderr


def tool_message(stderr, fallback):
    """The tool's own message: its standard error, else the fallback."""
    lines = [line for line in stderr.splitlines() if line.strip()]
    return '\n'.join(lines) if lines else fallback
