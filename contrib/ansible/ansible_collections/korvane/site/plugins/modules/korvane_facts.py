#!/usr/bin/python
# -*- coding: utf-8 -*-

DOCUMENTATION = r'''
module: korvane_facts
short_description: Read every Korvane device of the site's network as facts
description:
  - Runs C(korvane scan --json) on the managed host, which must sit on the
    devices' network (the site's laptop or jump host), and returns the devices
    as the fact C(korvane_devices).
  - Reads only; never changes a device.
options:
  broadcast:
    description: Broadcast only to these addresses instead of every network of the host.
    type: list
    elements: str
    default: []
extends_documentation_fragment:
  - korvane.site.korvane_tool
'''

EXAMPLES = r'''
- name: Read the site's devices
  korvane.site.korvane_facts:
- ansible.builtin.debug:
    msg: "{{ korvane_devices | map(attribute='source') | list }}"
'''

RETURN = r'''
ansible_facts:
  description: C(korvane_devices), the devices as C(korvane scan --json) lists them.
  returned: always
  type: dict
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.korvane.site.plugins.module_utils.korvane_tool import (
    TOOL_ARGUMENTS, run_korvane, tool_message, wait_arguments)


def main():
    module = AnsibleModule(
        argument_spec=dict(
            broadcast=dict(type='list', elements='str', default=[]),
            **TOOL_ARGUMENTS
        ),
        supports_check_mode=True,
    )
    arguments = ['scan', '--json']
    for address in module.params['broadcast']:
        arguments += ['--broadcast', address]
    arguments += wait_arguments(module)
    rc, devices, stdout, stderr = run_korvane(module, arguments)
    if rc != 0 or not isinstance(devices, list):
        module.fail_json(msg=tool_message(stderr, 'korvane scan failed'), rc=rc, stdout=stdout, stderr=stderr)
    module.exit_json(changed=False, ansible_facts=dict(korvane_devices=devices))


if __name__ == '__main__':
    main()
