# Running the installed korvane command-line tool and reading its --json output.

import json

# The options every module takes to run the tool (documented in the
# korvane_tool documentation fragment).
TOOL_ARGUMENTS = dict(
    wait=dict(type='float'),
    korvane=dict(type='str', default='korvane'),
)


def wait_arguments(module):
    """The tool's --wait option when the task gives one, else nothing."""
    wait = module.params.get('wait')
    return ['--wait', str(wait)] if wait is not None else []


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
