#!/usr/bin/python
# -*- coding: utf-8 -*-

DOCUMENTATION = r'''
module: korvane_facts
short_description: Read every Korvane device of the site's network as facts
description:
  - Runs C(korvane scan --json) on the managed host, which must sit on the
    devices' network (the site's laptop or jump host), and returns the devices
    as the fact C(korvane_devices).
  - With I(site), also compares the devices with that backup (C(korvane diff
    --json)) and returns the comparison as the fact C(korvane_drift).
  - Reads only; never changes a device.
options:
  site:
    description:
      - A backup file on the managed host (as C(korvane backup) writes it).
        Each saved device is found by its MAC and compared as
        C(korvane restore --dry-run) compares it.
    type: path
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

- name: Compare the site with its backup
  korvane.site.korvane_facts:
    site: /srv/sites/site-12.json
  register: site
- name: Nothing drifted
  ansible.builtin.assert:
    that: not site.drifted
    fail_msg: "{{ korvane_drift | rejectattr('status', 'equalto', 'same') | list }}"
'''

RETURN = r'''
ansible_facts:
  description: C(korvane_devices), the devices as C(korvane scan --json) lists them.
  returned: always
  type: dict
  contains:
    korvane_drift:
      description:
        - With I(site), one object per device as C(korvane diff --json) gives it -
          mac, address, savedAddress, status (same, changed, missing, new,
          conflict, ambiguous, saved-conflict, incomplete, no-mac) and fields
          (each with saved and now).
      returned: when site is given
      type: list
drifted:
  description: With I(site), whether any device is other than the same as saved.
  returned: when site is given
  type: bool
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.korvane.site.plugins.module_utils.korvane_tool import (
    TOOL_ARGUMENTS, run_korvane, tool_message, wait_arguments)


def main():
    module = AnsibleModule(
        argument_spec=dict(
            broadcast=dict(type='list', elements='str', default=[]),
            site=dict(type='path'),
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
    facts = dict(korvane_devices=devices)
    result = dict(changed=False)
    if module.params['site']:
        # diff's exit status 1 means that something differs, not that it failed.
        rc, drift, stdout, stderr = run_korvane(module, ['diff', module.params['site'], '--json'] + wait_arguments(module))
        if rc not in (0, 1) or not isinstance(drift, list):
            module.fail_json(msg=tool_message(stderr, 'korvane diff failed'), rc=rc, stdout=stdout, stderr=stderr)
        facts['korvane_drift'] = drift
        result['drifted'] = rc == 1
    module.exit_json(ansible_facts=facts, **result)


if __name__ == '__main__':
    main()
