# -*- coding: utf-8 -*-

# The options every module of the collection takes to run the tool.


class ModuleDocFragment(object):
    DOCUMENTATION = r'''
options:
  wait:
    description: Seconds to wait for late replies after the last request.
    type: float
  korvane:
    description: The korvane program to run.
    type: str
    default: korvane
'''
