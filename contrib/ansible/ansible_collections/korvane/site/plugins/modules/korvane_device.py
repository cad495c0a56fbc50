#!/usr/bin/python
# -*- coding: utf-8 -*-

DOCUMENTATION = r'''
module: korvane_device
short_description: Set the parameters of one Korvane device
description:
  - Runs C(korvane write DEVICE ... --json) on the managed host, which must sit
    on the device's network (the site's laptop or jump host). The tool reads the
    device, writes only when a value differs, reads back what it wrote and
    records the change in its change log.
  - Reports C(changed) only when something was written and confirmed. In check
    mode the tool runs with C(--dry-run), which sends nothing but reads, and
    the difference is returned as the diff that C(--diff) shows.
  - A refused value, a device that does not answer, or a write the device did
    not confirm fails the task with the tool's message.
options:
  device:
    description:
      - The device, by its present IPv4 address or by its MAC address.
      - By MAC the tool first scans the networks of the host to find the device.
      - A reboot with no setting to change finds a device given by MAC the same way.
    type: str
    required: true
  ip:
    description: IP address.
    type: str
  mask:
    description: Network mask.
    type: str
  gateway:
    description: Gateway.
    type: str
  dns:
    description: DNS server.
    type: str
  serverAddr:
    description: Server address, up to 32 characters.
    type: str
    aliases: [server_addr]
  serverPort:
    description: Server port, 0 to 65535.
    type: int
    aliases: [server_port]
  deviceId:
    description: Device ID, up to 12 characters.
    type: str
    aliases: [device_id]
  card:
    description: Management card number, 8 hexadecimal digits.
    type: str
  card10:
    description: Management card number, 10 decimal digits.
    type: str
  dhcp:
    description: DHCP on or off.
    type: bool
  reboot:
    description:
      - Reboot the device after a confirmed change, so that it takes up new network settings.
      - A device that holds the values already is not written and not rebooted.
      - The tool follows the reboot; a device that answers right through it without the pause of a reboot, or that does
        not come back holding what was written, fails the task.
    type: bool
    default: false
extends_documentation_fragment:
  - korvane.site.korvane_tool
'''

EXAMPLES = r'''
- name: Point the gate reader at the site's collector
  korvane.site.korvane_device:
    device: 00:1A:2B:3C:4D:5E
    serverAddr: collector.site-12.example
    serverPort: 9000
    dhcp: false
'''

RETURN = r'''
rebooted:
  description:
    - Whether a reboot command was sent and the device was seen to reboot (it paused, then answered again).
    - With only C(reboot) and no setting the tool follows the reboot as well (C(korvane reboot --follow)); an older
      tool without C(--follow) only sends the command, and then this is false.
  returned: always
  type: bool
device:
  description: The tool's report for the device.
  returned: when the tool reported
  type: dict
  sample: {"address": "198.18.1.10", "mac": "00:1A:2B:3C:4D:5E", "result": "confirmed",
           "fields": {"serverPort": {"before": 8136, "after": 9000}}, "message": ""}
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.korvane.site.plugins.module_utils.korvane_tool import (
    TOOL_ARGUMENTS, run_korvane, tool_message, wait_arguments)

# The settings, by their JSON keys, and the tool's option for each.
SETTINGS = [
    ('ip', '--ip'),
    ('mask', '--mask'),
    ('gateway', '--gateway'),
    ('dns', '--dns'),
    ('serverAddr', '--server-addr'),
    ('serverPort', '--server-port'),
    ('deviceId', '--device-id'),
    ('card', '--card'),
    ('card10', '--card10'),
    ('dhcp', '--dhcp'),
]


def option_value(key, value):
    if key == 'dhcp':
        return 'on' if value else 'off'
    return str(value)


def tool_supports(module, command, option):
    rc, _, stdout, _ = run_korvane(module, [command, '--help'])
    return rc == 0 and option in stdout


def main():
    module = AnsibleModule(
        argument_spec=dict(
            device=dict(type='str', required=True),
            ip=dict(type='str'),
            mask=dict(type='str'),
            gateway=dict(type='str'),
            dns=dict(type='str'),
            serverAddr=dict(type='str', aliases=['server_addr']),
            serverPort=dict(type='int', aliases=['server_port']),
            deviceId=dict(type='str', aliases=['device_id']),
            card=dict(type='str'),
            card10=dict(type='str'),
            dhcp=dict(type='bool'),
            reboot=dict(type='bool', default=False),
            **TOOL_ARGUMENTS
        ),
        mutually_exclusive=[('card', 'card10')],
        supports_check_mode=True,
    )
    params = module.params
    device = params['device']
    settings = []
    for key, option in SETTINGS:
        if params[key] is not None:
            settings += [option, option_value(key, params[key])]
    wait = wait_arguments(module)

    if not settings:
        if not params['reboot']:
            module.fail_json(msg='no setting given: nothing to do for %s' % device)
        # Only a reboot: always a change, nothing to compare. A tool that can
        # follow the reboot says whether it saw it; an older one only sends.
        rebooted = False
        if not module.check_mode:
            follows = tool_supports(module, 'reboot', '--follow')
            rc, _, stdout, stderr = run_korvane(module, ['reboot', device] + (['--follow'] if follows else []))
            if rc != 0:
                module.fail_json(msg=tool_message(stderr, 'korvane reboot failed'), rc=rc, stdout=stdout, stderr=stderr)
            rebooted = follows
        module.exit_json(changed=True, rebooted=rebooted)

    arguments = ['write', device] + settings + wait + ['--json']
    # The tool can follow a reboot through itself (the device may come back
    # at a new address); an older tool is sent a plain reboot afterwards.
    reboot_by_write = params['reboot'] and tool_supports(module, 'write', '--reboot')
    if module.check_mode:
        arguments.append('--dry-run')
    elif reboot_by_write:
        arguments.append('--reboot')
    rc, report, stdout, stderr = run_korvane(module, arguments)
    entry = report[0] if isinstance(report, list) and report else None
    if rc != 0 or entry is None:
        message = tool_message(stderr, (entry or {}).get('message') or 'korvane write failed')
        module.fail_json(msg=message, rc=rc, stdout=stdout, stderr=stderr, device=entry)

    changed = entry['result'] in ('confirmed', 'would-change')
    result = dict(changed=changed, device=entry)
    if changed:
        fields = entry.get('fields', {})
        result['diff'] = dict(
            before_header='%s (%s)' % (entry['address'], entry.get('mac') or 'MAC unknown'),
            after_header='%s (%s)' % (entry['address'], entry.get('mac') or 'MAC unknown'),
            before=dict((key, value['before']) for key, value in fields.items()),
            after=dict((key, value['after']) for key, value in fields.items()),
        )
    if changed and params['reboot'] and not module.check_mode and not reboot_by_write:
        rc, _, stdout, stderr = run_korvane(module, ['reboot', entry['address']])
        if rc != 0:
            module.fail_json(msg=tool_message(stderr, 'korvane reboot failed'), rc=rc, stdout=stdout, stderr=stderr,
                             device=entry)
    if reboot_by_write:
        # The tool says whether it saw the reboot; it reboots only what it wrote.
        result['rebooted'] = bool(entry.get('rebooted', False))
    else:
        result['rebooted'] = False
    module.exit_json(**result)


if __name__ == '__main__':
    main()
