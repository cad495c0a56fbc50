<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>ChangeLog</name>
    <message>
        <source>无法创建目录</source>
        <translation>cannot create the folder</translation>
    </message>
    <message>
        <source>无法写入修改记录 %1：%2</source>
        <translation>Cannot write the change log %1: %2</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>计划有错，没有执行，什么也没有发送</source>
        <translation>The plan has errors: not carried out, nothing sent</translation>
    </message>
    <message>
        <source>没有设备应答，没有写备份文件</source>
        <translation>No device answered; no backup file written</translation>
    </message>
    <message>
        <source>无法写入备份文件：%1（%2）</source>
        <translation>Cannot write the backup file: %1 (%2)</translation>
    </message>
    <message>
        <source>已备份 %1 台设备到 %2
</source>
        <translation>Backed up %1 devices to %2
</translation>
    </message>
    <message>
        <source>已中断：已开始的下发会做完并核对（再按一次 Ctrl-C 立即退出）</source>
        <translation>Interrupted: writes already started are finished and verified (press Ctrl-C again to leave at once)</translation>
    </message>
    <message>
        <source>没有写入：%1</source>
        <translation>Not written: %1</translation>
    </message>
    <message>
        <source>读取：</source>
        <translation>Reading: </translation>
    </message>
    <message>
        <source>下发：已完成 %1/%2，已确认 %3</source>
        <translation>Writing: %1/%2 done, %3 confirmed</translation>
    </message>
    <message>
        <source>设备应答不完整，没有写入：%1</source>
        <translation>Incomplete answer from the device, not written: %1</translation>
    </message>
    <message>
        <source>设备没有应答，没有写入：%1</source>
        <translation>No answer from the device, not written: %1</translation>
    </message>
    <message>
        <source>有参数错误，没有写入任何设备</source>
        <translation>Wrong parameters: no device written</translation>
    </message>
    <message>
        <source>%1  无需修改
</source>
        <translation>%1  nothing to change
</translation>
    </message>
    <message>
        <source>输出 JSON 数组</source>
        <translation>print a JSON array</translation>
    </message>
    <message>
        <source>输出 CSV：一行列名，每台设备一行</source>
        <translation>print CSV: a line of column names, then one line per device</translation>
    </message>
    <message>
        <source>秒</source>
        <translation>SECONDS</translation>
    </message>
    <message>
        <source>最后一个请求之后再等多少秒收迟到的应答（默认 1）</source>
        <translation>seconds to wait for late answers after the last request (default 1)</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>ADDRESS</translation>
    </message>
    <message>
        <source>只向这个广播地址发送（可重复；如路由另一侧网段的定向广播地址）</source>
        <translation>send only to this broadcast address (may be repeated; e.g. the directed broadcast address of a network behind a router)</translation>
    </message>
    <message>
        <source>同时读写的设备数（默认 256）</source>
        <translation>devices read and written at the same time (default 256)</translation>
    </message>
    <message>
        <source>只读取并列出会修改的参数，不下发</source>
        <translation>only read and list the parameters that would change; write nothing</translation>
    </message>
    <message>
        <source>读取网络上所有设备的参数</source>
        <translation>read the parameters of every device on the network</translation>
    </message>
    <message>
        <source>向本机所在的每个 IPv4 网络（或只向 --broadcast 给出的广播地址）广播 37 个读取请求，再等 --wait 秒，然后按应答顺序列出每台应答的设备。缺块的设备会再单播补读。</source>
        <translation>Broadcasts 37 read requests to every IPv4 network of this machine (or only to the broadcast addresses given with --broadcast), waits --wait seconds, then lists every device that answered, in the order of their answers. A device that missed blocks is asked again by unicast.</translation>
    </message>
    <message>
        <source>地址 [--wait 秒] [--json | --csv]</source>
        <translation>ADDRESS [--wait SECONDS] [--json | --csv]</translation>
    </message>
    <message>
        <source>读取一台设备的参数</source>
        <translation>read the parameters of one device</translation>
    </message>
    <message>
        <source>向一台设备单播 37 个读取请求（可以跨路由器），输出格式同 scan。</source>
        <translation>Sends 37 read requests by unicast to one device (across routers too); the output is as for scan.</translation>
    </message>
    <message>
        <source>修改一台设备的参数并核对</source>
        <translation>change the parameters of one device and verify them</translation>
    </message>
    <message>
        <source>计划.csv [--dry-run] [--parallel N]</source>
        <translation>PLAN.csv [--dry-run] [--parallel N]</translation>
    </message>
    <message>
        <source>按计划文件修改多台设备</source>
        <translation>change many devices after a plan file</translation>
    </message>
    <message>
        <source>文件.json [--broadcast 地址]... [--wait 秒]</source>
        <translation>FILE.json [--broadcast ADDRESS]... [--wait SECONDS]</translation>
    </message>
    <message>
        <source>把 scan 的结果存成 JSON 文件</source>
        <translation>save what scan finds to a JSON file</translation>
    </message>
    <message>
        <source>与 scan --json 相同，另记下时间和程序版本。</source>
        <translation>As scan --json, together with the time and the program version.</translation>
    </message>
    <message>
        <source>把备份写回设备</source>
        <translation>write a backup back to the devices</translation>
    </message>
    <message>
        <source>重启设备</source>
        <translation>reboot devices</translation>
    </message>
    <message>
        <source>--yes [--broadcast 地址]...</source>
        <translation>--yes [--broadcast ADDRESS]...</translation>
    </message>
    <message>
        <source>打开网络上所有设备的 DHCP</source>
        <translation>switch DHCP on in every device on the network</translation>
    </message>
    <message>
        <source>广播 DHCP ON：收到的每台设备都会打开 DHCP。没有 --yes 时拒绝执行，什么也不发送。</source>
        <translation>Broadcasts DHCP ON: every device that receives it switches DHCP on. Without --yes it refuses and sends nothing.</translation>
    </message>
    <message>
        <source>确认要改动网络上的所有设备</source>
        <translation>confirm that every device on the network is to change</translation>
    </message>
    <message>
        <source>用法：korvane 命令 [选项]...

配置 Korvane 现场设备（UDP 端口 8888）的命令行工具。

命令：
</source>
        <translation>Usage: korvane COMMAND [OPTION]...

The command-line tool that configures Korvane field devices (UDP port 8888).

Commands:
</translation>
    </message>
    <message>
        <source>
选项：
  --help     显示帮助（korvane 命令 --help 显示该命令的帮助）
  --version  显示版本

退出码：0 全部完成并确认；1 有设备没有应答或没有确认（在 stderr 列出）；2 命令行或参数值错误，什么也没发送；3 网络不可用（端口 8888 被占用、没有 IPv4 网络、地址不可达）；130 被 Ctrl-C 中断。
</source>
        <translation>
Options:
  --help     show help (korvane COMMAND --help shows the help of that command)
  --version  show the version

Exit codes: 0 everything done and confirmed; 1 a device did not answer or was not confirmed (listed on stderr); 2 a fault in the command line or a parameter value, nothing sent; 3 no network (port 8888 in use, no IPv4 network, address unreachable); 130 interrupted with Ctrl-C.
</translation>
    </message>
    <message>
        <source>用法：korvane %1 %2

%3

选项：
</source>
        <translation>Usage: korvane %1 %2

%3

Options:
</translation>
    </message>
    <message>
        <source>显示帮助</source>
        <translation>show help</translation>
    </message>
    <message>
        <source>显示版本</source>
        <translation>show the version</translation>
    </message>
    <message>
        <source>选项重复：--%1</source>
        <translation>Option given twice: --%1</translation>
    </message>
    <message>
        <source>ip地址错误：%1 %2</source>
        <translation>Wrong IP address: %1 %2</translation>
    </message>
    <message>
        <source>等待时间错误：--wait %1（0 到 3600 秒）</source>
        <translation>Wrong waiting time: --wait %1 (0 to 3600 seconds)</translation>
    </message>
    <message>
        <source>并发数错误：--parallel %1（1 到 100000）</source>
        <translation>Wrong number of devices at a time: --parallel %1 (1 to 100000)</translation>
    </message>
    <message>
        <source>--json 和 --csv 只能选一个</source>
        <translation>Give only one of --json and --csv</translation>
    </message>
    <message>
        <source>没有要修改的参数（见 korvane write --help）</source>
        <translation>No parameter to change (see korvane write --help)</translation>
    </message>
    <message>
        <source>缺少%1</source>
        <translation>Missing %1</translation>
    </message>
    <message>
        <source>缺少设备地址</source>
        <translation>Missing device address</translation>
    </message>
    <message>
        <source>设备地址</source>
        <translation>device address</translation>
    </message>
    <message>
        <source>计划文件</source>
        <translation>plan file</translation>
    </message>
    <message>
        <source>备份文件名</source>
        <translation>backup file name</translation>
    </message>
    <message>
        <source>备份文件</source>
        <translation>backup file</translation>
    </message>
    <message>
        <source>多余的参数：%1</source>
        <translation>Extra arguments: %1</translation>
    </message>
    <message>
        <source>未知选项：%1（先写命令，见 korvane --help）</source>
        <translation>Unknown option: %1 (the command comes first, see korvane --help)</translation>
    </message>
    <message>
        <source>未知命令：%1（见 korvane --help）</source>
        <translation>Unknown command: %1 (see korvane --help)</translation>
    </message>
    <message>
        <source>未知选项：%1（见 korvane %2 --help）</source>
        <translation>Unknown option: %1 (see korvane %2 --help)</translation>
    </message>
    <message>
        <source>选项缺少值：%1</source>
        <translation>Option without a value: %1</translation>
    </message>
    <message>
        <source>已中断</source>
        <translation>Interrupted</translation>
    </message>
    <message>
        <source>没有可用的 IPv4 网络</source>
        <translation>No IPv4 network to use</translation>
    </message>
    <message>
        <source>设备编号已锁定：%1 的设备编号 %2 不能修改</source>
        <translation>Device ID locked: the device ID %2 of %1 cannot be changed</translation>
    </message>
    <message>
        <source>不是设备地址</source>
        <translation>is not a device address</translation>
    </message>
    <message>
        <source>现有管理卡 %1，请用 card 或 card10 给出新卡号</source>
        <translation>present management card %1; give a new card number with card or card10</translation>
    </message>
    <message>
        <source>（无）</source>
        <translation>(none)</translation>
    </message>
    <message>
        <source>现有地址 %1</source>
        <translation>present addresses %1</translation>
    </message>
    <message>
        <source>%1：%2 %3</source>
        <translation>%1: %2 %3</translation>
    </message>
    <message>
        <source>是</source>
        <translation>yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>no</translation>
    </message>
    <message>
        <source>不是 JSON 文件：</source>
        <translation>Not a JSON file: </translation>
    </message>
    <message>
        <source>找不到设备列表（devices）</source>
        <translation>No list of devices (devices)</translation>
    </message>
    <message>
        <source>第 %1 个设备</source>
        <translation>Device %1</translation>
    </message>
    <message>
        <source>不是对象</source>
        <translation> is not an object</translation>
    </message>
    <message>
        <source>：source 不是设备地址</source>
        <translation>: source is not a device address</translation>
    </message>
    <message>
        <source>：%1 的值不对</source>
        <translation>: the value of %1 is wrong</translation>
    </message>
    <message>
        <source>（%1）：</source>
        <translation> (%1): </translation>
    </message>
    <message>
        <source>dhcp-on 会打开网络上每一台设备的 DHCP，没有发送；确认请加 --yes</source>
        <translation>dhcp-on switches DHCP on in every device on the network; nothing sent. Add --yes to confirm</translation>
    </message>
    <message>
        <source>已广播 DHCP ON
</source>
        <translation>DHCP ON broadcast
</translation>
    </message>
    <message>
        <source>地址不可达：%1（%2）</source>
        <translation>Address unreachable: %1 (%2)</translation>
    </message>
    <message>
        <source>引号没有结束</source>
        <translation>Unterminated quote</translation>
    </message>
    <message>
        <source>计划是空的：第一行须是列名，其中有 device 列</source>
        <translation>The plan is empty: the first line must name the columns, among them device</translation>
    </message>
    <message>
        <source>列名重复</source>
        <translation>Column named twice</translation>
    </message>
    <message>
        <source>缺少 device 列</source>
        <translation>No device column</translation>
    </message>
    <message>
        <source>计划里没有设备</source>
        <translation>No device in the plan</translation>
    </message>
    <message>
        <source>这一行有 %1 格，列名有 %2 个</source>
        <translation>This line has %1 cells, the column names %2</translation>
    </message>
    <message>
        <source>设备重复（第 %1 行已有）</source>
        <translation>Device given twice (already on line %1)</translation>
    </message>
    <message>
        <source>新 IP 地址重复（第 %1 行已有）</source>
        <translation>New IP address given twice (already on line %1)</translation>
    </message>
    <message>
        <source>%1 列：</source>
        <translation>column %1: </translation>
    </message>
    <message>
        <source>：%1</source>
        <translation>: %1</translation>
    </message>
    <message>
        <source>设备没有应答：%1</source>
        <translation>No answer from the device: %1</translation>
    </message>
    <message>
        <source>已发送请求 %1，已应答设备 %2，缺少数据块 %3</source>
        <translation>requests sent %1, devices answered %2, blocks missing %3</translation>
    </message>
    <message>
        <source>设备应答不完整：%1</source>
        <translation>Incomplete answer from the device: %1</translation>
    </message>
    <message>
        <source>%1  已发送重启命令
</source>
        <translation>%1  reboot command sent
</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>备份里没有这台设备：%1</source>
        <translation>No such device in the backup: %1</translation>
    </message>
    <message>
        <source>%1：设备重复：%2</source>
        <translation>%1: device given twice: %2</translation>
    </message>
    <message>
        <source>%1：备份里没有设备</source>
        <translation>%1: no device in the backup</translation>
    </message>
    <message>
        <source>没有设备应答</source>
        <translation>No device answered</translation>
    </message>
    <message>
        <source>无法读取%1：%2（%3）</source>
        <translation>Cannot read the %1: %2 (%3)</translation>
    </message>
    <message>
        <source>（最多 %1 个字符）</source>
        <translation> (at most %1 characters)</translation>
    </message>
    <message>
        <source>--%1 和 --%2 只能给一个</source>
        <translation>Give only one of --%1 and --%2</translation>
    </message>
    <message>
        <source>未知的列（可用：%1）</source>
        <translation>Unknown column (known: %1)</translation>
    </message>
    <message>
        <source>%1 和 %2 只能填一个</source>
        <translation>Fill in only one of %1 and %2</translation>
    </message>
    <message>
        <source>已中断，没有写入</source>
        <translation>Interrupted, not written</translation>
    </message>
    <message>
        <source>；等待重启后应答 %1 台</source>
        <translation>; waiting for %1 to answer after reboot</translation>
    </message>
    <message>
        <source>，没有写入</source>
        <translation>, not written</translation>
    </message>
    <message>
        <source>新 IP 地址本机到不了时也写入（本机会失去这台设备）</source>
        <translation>write even when this machine cannot reach the new IP address (it loses the device)</translation>
    </message>
    <message>
        <source>核对写入后重启设备，找到它重新应答的地址并读回核对</source>
        <translation>after a verified write, reboot the device, find the address it answers at and read it back to verify</translation>
    </message>
    <message>
        <source>重启后最多等多少秒设备重新应答（默认 30）</source>
        <translation>seconds to wait for the device to answer after the reboot (default 30)</translation>
    </message>
    <message>
        <source>新设备出厂时共用的地址</source>
        <translation>the factory address the new devices share</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>FILE</translation>
    </message>
    <message>
        <source>日志文件，追加 mac,ip,deviceId,result,time（默认 commission-年月日-时分秒.csv）</source>
        <translation>log file that mac,ip,deviceId,result,time lines are added to (default commission-YYYYMMDD-HHMMSS.csv)</translation>
    </message>
    <message>
        <source>一台设备失败后继续用下一行</source>
        <translation>go on with the next line after a device fails</translation>
    </message>
    <message>
        <source>输出 JSON 数组：每台设备一个对象（address, mac, result, fields, message）</source>
        <translation>print a JSON array: one object per device (address, mac, result, fields, message)</translation>
    </message>
    <message>
        <source>确认执行</source>
        <translation>confirm and carry out</translation>
    </message>
    <message>
        <source>给出厂地址相同的新设备逐台分配地址</source>
        <translation>give new devices that share a factory address their addresses one by one</translation>
    </message>
    <message>
        <source>[--device 地址|MAC] [--since 日期] [--json | --csv]</source>
        <translation>[--device ADDRESS|MAC] [--since DATE] [--json | --csv]</translation>
    </message>
    <message>
        <source>列出修改记录</source>
        <translation>list the change log</translation>
    </message>
    <message>
        <source>列出本机的窗口和命令行工具做过的每一次下发、重启和 DHCP ON（记录在 $XDG_STATE_HOME/korvane/changes.jsonl，默认 ~/.local/state/korvane/changes.jsonl，Windows 上默认 %LOCALAPPDATA%\korvane\changes.jsonl），从旧到新。</source>
        <translation>Lists every write, reboot and DHCP ON that the window and the command-line tool made on this machine (logged in $XDG_STATE_HOME/korvane/changes.jsonl, by default ~/.local/state/korvane/changes.jsonl, on Windows %LOCALAPPDATA%\korvane\changes.jsonl), oldest first.</translation>
    </message>
    <message>
        <source>地址|MAC</source>
        <translation>ADDRESS|MAC</translation>
    </message>
    <message>
        <source>只列这台设备（按地址或 MAC）</source>
        <translation>list only this device (by address or MAC)</translation>
    </message>
    <message>
        <source>日期</source>
        <translation>DATE</translation>
    </message>
    <message>
        <source>只列这个时间以后的（2026-12-13 或 2026-12-13T08:00，本地时间）</source>
        <translation>list only changes after this time (2026-12-13 or 2026-12-13T08:00, local time)</translation>
    </message>
    <message>
        <source>地址|MAC [--yes] [--wait 秒] [--json]</source>
        <translation>ADDRESS|MAC [--yes] [--wait SECONDS] [--json]</translation>
    </message>
    <message>
        <source>撤销一台设备最近一次确认的修改</source>
        <translation>undo a device&apos;s last confirmed change</translation>
    </message>
    <message>
        <source>在修改记录里找这台设备最近一次已确认的下发，把改动过的参数写回修改前的值，并回读核对、记录。没有 --yes 时只列出会写回的值，不下发。</source>
        <translation>Finds the device&apos;s last confirmed write in the change log, writes the changed parameters back to their earlier values, reads them back to verify and logs it. Without --yes it only lists the values it would write back, and writes nothing.</translation>
    </message>
    <message>
        <source>ip地址错误：%1%2（要设备地址或 MAC）</source>
        <translation>Wrong IP address: %1%2 (a device address or MAC is needed)</translation>
    </message>
    <message>
        <source>日期错误：--since %1（如 2026-12-13 或 2026-12-13T08:00）</source>
        <translation>Wrong date: --since %1 (such as 2026-12-13 or 2026-12-13T08:00)</translation>
    </message>
    <message>
        <source>等待时间错误：--reboot-wait %1（1 到 3600 秒）</source>
        <translation>Wrong waiting time: --reboot-wait %1 (1 to 3600 seconds)</translation>
    </message>
    <message>
        <source>缺少 --at 地址（新设备出厂时的地址）</source>
        <translation>Missing --at address (the factory address of the new devices)</translation>
    </message>
    <message>
        <source>缺少日志文件名：--log</source>
        <translation>Missing log file name: --log</translation>
    </message>
    <message>
        <source>缺少设备地址或 MAC</source>
        <translation>Missing device address or MAC</translation>
    </message>
    <message>
        <source>无法读取计划文件：%1（%2）</source>
        <translation>Cannot read the plan file: %1 (%2)</translation>
    </message>
    <message>
        <source>无法写日志文件：%1（%2）</source>
        <translation>Cannot write the log file: %1 (%2)</translation>
    </message>
    <message>
        <source>等待 %1 上的新设备，计划 %2 行；日志 %3</source>
        <translation>Waiting for new devices at %1, plan of %2 lines; log %3</translation>
    </message>
    <message>
        <source>%1 台设备同时从 %2 应答（MAC %3）：不写入，等到只剩一台</source>
        <translation>%1 devices answer from %2 at once (MAC %3): not writing until only one is left</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>：</source>
        <translation>: </translation>
    </message>
    <message>
        <source>有设备失败，停止（继续下一行请加 --keep-going）；计划还剩 %1 行</source>
        <translation>A device failed, stopping (add --keep-going to go on with the next line); %1 plan lines left</translation>
    </message>
    <message>
        <source>已完成 %1 台，失败 %2 台，计划还剩 %3 行；日志 %4</source>
        <translation>%1 devices done, %2 failed, %3 plan lines left; log %4</translation>
    </message>
    <message>
        <source>等待 %1 上的新设备（还剩 %2 行，已完成 %3 台）</source>
        <translation>Waiting for a new device at %1 (%2 lines left, %3 devices done)</translation>
    </message>
    <message>
        <source>读取 %1（MAC %2），还剩 %3 行</source>
        <translation>Reading %1 (MAC %2), %3 lines left</translation>
    </message>
    <message>
        <source>写入 %1（MAC %2）→ %3，还剩 %4 行</source>
        <translation>Writing %1 (MAC %2) → %3, %4 lines left</translation>
    </message>
    <message>
        <source>已重启 MAC %1，等它在 %2 应答，还剩 %3 行</source>
        <translation>Rebooted MAC %1, waiting for it to answer at %2, %3 lines left</translation>
    </message>
    <message>
        <source>，没有发送重启命令</source>
        <translation>, no reboot command sent</translation>
    </message>
    <message>
        <source>（%1）</source>
        <translation> (%1)</translation>
    </message>
    <message>
        <source>修改记录里有 %1 行不是 JSON，已跳过：%2</source>
        <translation>%1 lines of the change log are not JSON and were skipped: %2</translation>
    </message>
    <message>
        <source>这个计划按行的顺序用于依次出现的设备，不要 device 列</source>
        <translation>this plan is used line by line for the devices as they appear; leave out the device column</translation>
    </message>
    <message>
        <source>缺少 ip 列：每台设备都要离开出厂地址</source>
        <translation>No ip column: every device must leave the factory address</translation>
    </message>
    <message>
        <source>每一行都要有新 IP 地址</source>
        <translation>every line needs a new IP address</translation>
    </message>
    <message>
        <source>地址冲突：%1（%2）</source>
        <translation>Address conflict: %1 (%2)</translation>
    </message>
    <message>
        <source>同一请求有不同的应答</source>
        <translation>different answers to the same request</translation>
    </message>
    <message>
        <source>，同一地址有多台设备应答，请逐台接入后再修改</source>
        <translation>; several devices answer at the same address, connect them one at a time before changing them</translation>
    </message>
    <message>
        <source>%1  已重启，应答并核对（MAC %2）</source>
        <translation>%1  rebooted, answered and verified (MAC %2)</translation>
    </message>
    <message>
        <source>%1  已重启，在新地址应答并核对（MAC %2，原地址 %3）</source>
        <translation>%1  rebooted, answered at the new address and verified (MAC %2, old address %3)</translation>
    </message>
    <message>
        <source>重启后 %1 秒内没有看到设备：MAC %2，原地址 %3，新地址 %4</source>
        <translation>Device not seen within %1 seconds after the reboot: MAC %2, old address %3, new address %4</translation>
    </message>
    <message>
        <source>重启后设备在意外的地址应答：%1（MAC %2，原地址 %3，新地址应是 %4）</source>
        <translation>After the reboot the device answered at an unexpected address: %1 (MAC %2, old address %3, new address should be %4)</translation>
    </message>
    <message>
        <source>重启后设备的参数与下发的不一致：%1（MAC %2）：%3</source>
        <translation>After the reboot the device parameters differ from those written: %1 (MAC %2): %3</translation>
    </message>
    <message>
        <source>%1 在 %2 的修改没有可以写回的值</source>
        <translation>The change to %1 at %2 has no values to write back</translation>
    </message>
    <message>
        <source>修改记录里没有这台设备已确认的修改：%1</source>
        <translation>No confirmed change of this device in the change log: %1</translation>
    </message>
    <message>
        <source>%1 的修改</source>
        <translation>the change of %1</translation>
    </message>
    <message>
        <source>只列出会写回的值，没有下发；写回请加 --yes</source>
        <translation>Only listed the values to write back, nothing written; add --yes to write them back</translation>
    </message>
    <message>
        <source>备份里这台设备没有 MAC，没有写入：%1（按备份时的地址写回请加 --by-address）</source>
        <translation>The backup holds no MAC for this device, not written: %1 (add --by-address to write it back at its saved address)</translation>
    </message>
    <message>
        <source>没有找到这台设备（没有应答），没有写入：%1</source>
        <translation>Device not found (no answer), not written: %1</translation>
    </message>
    <message>
        <source>设备重复：%1 与 %2 是同一台设备（%3）</source>
        <translation>Device given twice: %1 and %2 are the same device (%3)</translation>
    </message>
    <message>
        <source>%1：MAC 与备份不同（备份 %2，现在 %3），按地址写回</source>
        <translation>%1: MAC differs from the backup (saved %2, now %3), written back by address</translation>
    </message>
    <message>
        <source>地址|MAC [选项]...</source>
        <translation>ADDRESS|MAC [OPTION]...</translation>
    </message>
    <message>
        <source>先单播读取设备（给出 MAC 时先广播读取找到它），替换给出的参数，按窗口的规则检查全部参数，再下发并回读核对。没给出的参数保持设备现有的值；第一次读取没有应答的设备不会被写入。</source>
        <translation>Reads the device by unicast (given a MAC, first finds it by a broadcast read), replaces the parameters given, checks all parameters by the window&apos;s rules, then writes them and reads them back to verify. Parameters not given keep the device&apos;s present values; a device that does not answer the first read is not written.</translation>
    </message>
    <message>
        <source>计划是 CSV 文件：第一行是列名，device 列是设备现在的地址或它的 MAC（按 MAC 的行先广播读取找到设备），其余可用的列有 %1；空格保持设备现有的值。先读取并检查每一行，任何一行有错就整个计划不执行（退出码 2，什么也不发送）；新 IP 地址不能是别的设备在用的地址，一台设备也不能有两行。然后逐台下发并回读核对，每台设备输出一行结果；现有参数写不进去的设备（如管理卡 00000000）跳过并列出（退出码 1）。</source>
        <translation>The plan is a CSV file: the first line names the columns, the device column is the device&apos;s present address or its MAC (rows by MAC find their device by a broadcast read first), and the other columns may be %1; an empty cell keeps the device&apos;s present value. Every line is read and checked first, and if any line is wrong the whole plan is not carried out (exit code 2, nothing sent); a new IP address may not be one another device uses, and a device may not have two lines. Then each device is written and read back to verify, one line of result per device; a device whose present values cannot be written (such as management card 00000000) is skipped and named (exit code 1).</translation>
    </message>
    <message>
        <source>文件.json [地址]... [--by-address] [--dry-run] [--parallel N]</source>
        <translation>FILE.json [ADDRESS]... [--by-address] [--dry-run] [--parallel N]</translation>
    </message>
    <message>
        <source>先广播读取网络上的设备，按 MAC 找到备份中每台设备（或只是给出的备份地址的设备）现在的地址，把它的可写参数写回这台设备，并回读核对。没有找到的 MAC 逐个列出（退出码 1）；MAC 所在的地址有多台设备应答时不写入。--by-address 按备份时的地址写回（换过设备时用），MAC 与备份不同时在 stderr 逐台说明。</source>
        <translation>First reads the devices on the network by broadcast and finds, by its MAC, where every device of the backup (or only those saved at the addresses given) answers now; writes its writable parameters back into that device and reads them back to verify. Every MAC not found is named (exit code 1); a MAC at an address where more than one device answers is not written. --by-address writes back to the saved addresses instead (for replaced hardware) and says on stderr, per device, when the MAC differs from the saved one.</translation>
    </message>
    <message>
        <source>按备份时的地址而不是按 MAC 找设备</source>
        <translation>Find the devices by their saved address, not by their MAC</translation>
    </message>
    <message>
        <source>确认要重启广播地址上的所有设备</source>
        <translation>Confirm rebooting every device at a broadcast address</translation>
    </message>
    <message>
        <source>发送失败：%1（%2）</source>
        <translation>Sending failed: %1 (%2)</translation>
    </message>
    <message>
        <source>%1 是广播地址，收到的每台设备都会重启，没有发送；确认请加 --yes</source>
        <translation>%1 is a broadcast address: every device that receives it would reboot; nothing sent. Add --yes to confirm</translation>
    </message>
    <message>
        <source>（%1）：mac 不是 MAC：%2</source>
        <translation> (%1): mac is not a MAC: %2</translation>
    </message>
    <message>
        <source>（%1）：mac 不是 MAC</source>
        <translation> (%1): mac is not a MAC</translation>
    </message>
    <message>
        <source>第 %1 行：%2 须是 8 位十六进制数字的字符串，如 &quot;0000ABCD&quot;：%3（%4）</source>
        <translation>line %1: %2 must be a string of 8 hexadecimal digits, such as &quot;0000ABCD&quot;: %3 (%4)</translation>
    </message>
    <message>
        <source>不是设备地址或 MAC</source>
        <translation>Not a device address or MAC</translation>
    </message>
    <message>
        <source>第 %1 行的设备正在用这个地址</source>
        <translation>The device of line %1 is using this address</translation>
    </message>
    <message>
        <source>没有找到这台设备（没有应答），没有发送重启命令：%1</source>
        <translation>Device not found (no answer), no reboot command sent: %1</translation>
    </message>
    <message>
        <source>%1  已发送重启命令（MAC %2）
</source>
        <translation>%1  reboot command sent (MAC %2)
</translation>
    </message>
    <message>
        <source>备份时这个地址有多台设备应答（地址冲突：%1，%2），没有写入</source>
        <translation>More than one device answered from this address when the backup was made (address conflict: %1, %2); not written</translation>
    </message>
    <message>
        <source>；在 %1 应答的是另一台设备（MAC %2）</source>
        <translation>; another device answers at %1 (MAC %2)</translation>
    </message>
    <message>
        <source>%1  已写入并核对（MAC %2），已中断，没有重启</source>
        <translation>%1  written and verified (MAC %2); interrupted, not rebooted</translation>
    </message>
    <message>
        <source>另一台设备 %1 在 %2 应答，MAC %3 重启时被停下：两台设备不能同时接入</source>
        <translation>Another device, %1, answers at %2: MAC %3 stopped while rebooting; connect one device at a time</translation>
    </message>
    <message>
        <source>已中断：正在写入的设备 %1 会写完、核对并记入日志（再按一次 Ctrl-C 立即退出）</source>
        <translation>Interrupted: the device being written, %1, will be finished, verified and logged (press Ctrl-C again to quit at once)</translation>
    </message>
    <message>
        <source>已中断：MAC %1 已写入并核对，已发送重启命令，没有等它应答</source>
        <translation>Interrupted: MAC %1 written and verified, reboot command sent, its answer not awaited</translation>
    </message>
    <message>
        <source>%1 应答的是另一台设备：MAC %2，不是 %3</source>
        <translation>Another device answers at %1: MAC %2, not %3</translation>
    </message>
    <message>
        <source>另一台设备从 %1 应答：MAC %2（应是 %3），设备没有确认，不再向这个地址发送</source>
        <translation>Another device answers from %1: MAC %2 (expected %3); device not confirmed, nothing more sent to this address</translation>
    </message>
    <message>
        <source>%1  已写入并核对</source>
        <translation>%1  written and verified</translation>
    </message>
    <message>
        <source>同一 MAC 从多个地址应答：%1（%2）</source>
        <translation>One MAC answers from more than one address: %1 (%2)</translation>
    </message>
    <message>
        <source>，无法确定是哪一台设备</source>
        <translation>; which device it is cannot be told</translation>
    </message>
    <message>
        <source>（%1）：%2 不是 %3 字节以内的十六进制文本</source>
        <translation> (%1): %2 is not hexadecimal text of at most %3 bytes</translation>
    </message>
    <message>
        <source>另有 %1 个地址应答不完整（输出的 complete 列为否）</source>
        <translation>%1 more addresses answered incompletely (complete is false in the output)</translation>
    </message>
    <message>
        <source>输出文件就是输入文件：%1，没有执行</source>
        <translation>The output file is the input file: %1; nothing done</translation>
    </message>
    <message>
        <source>%1 是定向广播地址：读取时 %2 台设备从别的地址应答（%3），收到的每台设备都会重启，没有发送；确认请加 --yes</source>
        <translation>%1 is a directed broadcast address: %2 devices answered the read from other addresses (%3); every device that receives it would reboot. Nothing sent; add --yes to confirm</translation>
    </message>
    <message>
        <source>%1  已发送重启命令（定向广播，读取时 %2 台设备应答）
</source>
        <translation>%1  reboot command sent (directed broadcast, %2 devices answered the read)
</translation>
    </message>
    <message>
        <source>%1 读取时没有应答，仍已发送重启命令；不知道有没有设备收到</source>
        <translation>%1 did not answer the read; the reboot command was sent all the same, and whether any device received it is not known</translation>
    </message>
    <message>
        <source>没有看到重启：%1 一直在应答，没有停顿（MAC %2，重启命令发送了 %3 次）</source>
        <translation>Reboot not seen: %1 kept answering without a pause (MAC %2, reboot command sent %3 times)</translation>
    </message>
    <message>
        <source>每次扫描后把指标写成 Prometheus 文本格式（供 node_exporter 的 textfile 收集器，先写临时文件再改名）</source>
        <translation>after every scan, write the metrics in Prometheus&apos; text format (for node_exporter&apos;s textfile collector; written aside, then renamed)</translation>
    </message>
    <message>
        <source>备份.json</source>
        <translation>SITE.json</translation>
    </message>
    <message>
        <source>指标里按 MAC 与这个备份比较（korvane_drift_fields，没有应答的备份设备 korvane_device_up 为 0）</source>
        <translation>compare the metrics with this backup by MAC (korvane_drift_fields; a saved device that does not answer has korvane_device_up 0)</translation>
    </message>
    <message>
        <source>两次扫描开始之间的秒数（默认 60）</source>
        <translation>seconds from the start of one scan to the start of the next (default 60)</translation>
    </message>
    <message>
        <source>从这个备份取旧设备的参数（默认取修改记录里它最后确认的状态）</source>
        <translation>take the old unit&apos;s settings from this backup (default: its last confirmed state in the change log)</translation>
    </message>
    <message>
        <source>每个事件输出一行 JSON 对象（event, mac, address, …）</source>
        <translation>one JSON object per event, one per line (event, mac, address, …)</translation>
    </message>
    <message>
        <source>[--wait 秒] [--broadcast 地址]... [--json | --csv] [--prometheus 文件 [--site 备份.json]]</source>
        <translation>[--wait SECONDS] [--broadcast ADDRESS]... [--json | --csv] [--prometheus FILE [--site SITE.json]]</translation>
    </message>
    <message>
        <source>备份.json [--wait 秒] [--broadcast 地址]... [--json | --csv]</source>
        <translation>SITE.json [--wait SECONDS] [--broadcast ADDRESS]... [--json | --csv]</translation>
    </message>
    <message>
        <source>比较网络上的设备与备份</source>
        <translation>compare the devices on the network with a backup</translation>
    </message>
    <message>
        <source>广播读取网络上的设备，按 MAC 找到备份中的每台设备，像 restore --dry-run 一样比较它的可写参数，逐台逐项列出不同之处（备份 → 现在），以及没有应答的备份设备和备份里没有的设备。退出码：0 没有差异；1 有差异；2 备份文件错误。</source>
        <translation>Reads the devices on the network by broadcast, finds each device of the backup by its MAC, compares its writable settings as restore --dry-run does, and lists what differs, device by device and field by field (saved → now), the saved devices that do not answer and the devices the backup lacks. Exit status: 0 nothing differs; 1 something differs; 2 a bad backup file.</translation>
    </message>
    <message>
        <source>[--interval 秒] [--json] [--prometheus 文件 [--site 备份.json]]</source>
        <translation>[--interval SECONDS] [--json] [--prometheus FILE [--site SITE.json]]</translation>
    </message>
    <message>
        <source>持续扫描，报告设备的出现、消失和改变</source>
        <translation>scan again and again; report devices appearing, vanishing and changing</translation>
    </message>
    <message>
        <source>每 --interval 秒广播读取一次，按 MAC 比较前后两次扫描：设备出现、消失（连续两次扫描没有应答）、参数改变（改前 → 改后）、换了地址、地址冲突开始或结束时各输出一行，并记入修改记录（action: observed）。第一次扫描列出每台设备。按 Ctrl-C 结束（退出码 130）。</source>
        <translation>Reads the devices by broadcast every --interval seconds and compares each scan with the one before, by MAC: one line when a device appears, vanishes (no answer in two scans in a row), changes a setting (before → after), moves to another address, or when an address conflict starts or ends; each is also recorded in the change log (action: observed). The first scan lists every device. Ctrl-C ends it (exit status 130).</translation>
    </message>
    <message>
        <source>旧MAC 新地址|新MAC [--from 备份.json] [--dry-run] [--json]</source>
        <translation>OLD-MAC NEW-ADDRESS|NEW-MAC [--from SITE.json] [--dry-run] [--json]</translation>
    </message>
    <message>
        <source>让新设备接替旧设备的参数</source>
        <translation>give a new unit the settings of the one it replaces</translation>
    </message>
    <message>
        <source>新设备（按它现在应答的地址，如出厂地址，或按它的 MAC）写入旧设备的参数：取自 --from 给出的备份，或修改记录里旧 MAC 最后确认的状态。先广播读取：旧设备仍在应答时拒绝（两台设备会用同一个地址，退出码 1）。然后按 write 的规则检查、下发并回读核对，重启新设备，在新地址找到它并读回核对；修改记录里这一行同时记下新旧两个 MAC（replaces）。</source>
        <translation>Writes the old unit&apos;s settings into the new one (named by the address it answers from now, such as the factory address, or by its MAC): from the backup given with --from, or else the old MAC&apos;s last confirmed state in the change log. A broadcast read comes first: while the old unit still answers, this is refused (the two would hold one address; exit status 1). Then the settings are checked as write checks them, written and read back, the new unit is rebooted, found at its new address and read back there; its line in the change log names both MACs (replaces).</translation>
    </message>
    <message>
        <source>缺少文件名：--%1</source>
        <translation>missing file name: --%1</translation>
    </message>
    <message>
        <source>--site 只与 --prometheus 一起用</source>
        <translation>--site goes only with --prometheus</translation>
    </message>
    <message>
        <source>间隔错误：--interval %1（1 到 86400 秒）</source>
        <translation>bad interval: --interval %1 (1 to 86400 seconds)</translation>
    </message>
    <message>
        <source>要给出旧设备的 MAC 和新设备的地址或 MAC</source>
        <translation>give the old unit&apos;s MAC and the new unit&apos;s address or MAC</translation>
    </message>
    <message>
        <source>新设备和旧设备是同一个 MAC：%1</source>
        <translation>the new unit and the old one are one MAC: %1</translation>
    </message>
    <message>
        <source>旧设备要用 MAC 给出：%1</source>
        <translation>the old unit must be given by its MAC: %1</translation>
    </message>
    <message>
        <source>（无 MAC）</source>
        <translation>(no MAC)</translation>
    </message>
    <message>
        <source>没有应答（备份里的设备）</source>
        <translation>no answer (a saved device)</translation>
    </message>
    <message>
        <source>地址冲突，没有比较</source>
        <translation>address conflict, not compared</translation>
    </message>
    <message>
        <source>同一 MAC 从多个地址应答，没有比较</source>
        <translation>one MAC answering from several addresses, not compared</translation>
    </message>
    <message>
        <source>备份时地址冲突，没有比较</source>
        <translation>address conflict when saved, not compared</translation>
    </message>
    <message>
        <source>应答不完整，没有比较</source>
        <translation>incomplete answer, not compared</translation>
    </message>
    <message>
        <source>备份里没有 MAC，没有比较</source>
        <translation>no MAC in the backup, not compared</translation>
    </message>
    <message>
        <source>备份里没有这台设备</source>
        <translation>not in the backup</translation>
    </message>
    <message>
        <source>备份里 %1 台设备：%2 台相同，%3 台有差异，%4 台没有应答，%5 台没有比较；另有 %6 台备份里没有的设备
</source>
        <translation>%1 devices in the backup: %2 the same, %3 different, %4 not answering, %5 not compared; %6 more devices not in the backup
</translation>
    </message>
    <message>
        <source>无法写入指标文件：%1（%2）</source>
        <translation>cannot write the metrics file: %1 (%2)</translation>
    </message>
    <message>
        <source>修改记录里没有这台设备已确认的状态：%1（请用 --from 备份.json）</source>
        <translation>the change log holds no confirmed state of this device: %1 (use --from SITE.json)</translation>
    </message>
    <message>
        <source>%1：备份里没有这台设备：%2</source>
        <translation>%1: this device is not in the backup: %2</translation>
    </message>
    <message>
        <source>%1：备份时这个地址有多台设备应答（地址冲突：%2，%3），没有写入</source>
        <translation>%1: more than one device answered from this address when the backup was made (address conflict: %2, %3); not written</translation>
    </message>
    <message>
        <source>%1 的记录</source>
        <translation>the log of %1</translation>
    </message>
    <message>
        <source>旧设备 %1 仍在 %2 应答，没有写入：两台设备会用同一个地址</source>
        <translation>the old unit %1 still answers at %2; not written: two units would hold one address</translation>
    </message>
    <message>
        <source>出现  %1  %2</source>
        <translation>appeared  %1  %2</translation>
    </message>
    <message>
        <source>消失  %1  %2（两次扫描都没有应答）</source>
        <translation>vanished  %1  %2 (no answer in two scans)</translation>
    </message>
    <message>
        <source>移动  %1  %2（原来在 %3）</source>
        <translation>moved  %1  %2 (was at %3)</translation>
    </message>
    <message>
        <source>地址冲突  %1  %2</source>
        <translation>conflict  %1  %2</translation>
    </message>
    <message>
        <source>冲突结束  %1  现在应答：%2</source>
        <translation>conflict ended  %1  answering now: %2</translation>
    </message>
    <message>
        <source>改变  %1  %2  %3</source>
        <translation>changed  %1  %2  %3</translation>
    </message>
    <message>
        <source>%1（网卡 %2）</source>
        <translation>%1 (adapter %2)</translation>
    </message>
    <message>
        <source>另有 %1 台</source>
        <translation>and %1 more</translation>
    </message>
    <message>
        <source>不在本机任何网络中的设备，经由其应答的网卡直接发送：%1</source>
        <translation>Devices outside every network of this machine, sent to directly through the adapter they answered on: %1</translation>
    </message>
    <message>
        <source>发送后跟随每台设备，看到它停顿并重新应答才算已重启</source>
        <translation>Follow each device after sending: it counts as rebooted only once it pauses and answers again</translation>
    </message>
    <message>
        <source>地址|MAC... [--yes] [--follow [--reboot-wait 秒]]</source>
        <translation>ADDRESS|MAC... [--yes] [--follow [--reboot-wait SECONDS]]</translation>
    </message>
    <message>
        <source>向每台给出的设备发送一次重启命令。给出 MAC 时先广播读取，找到它现在的地址；没有找到的 MAC 逐个列出，不发送（退出码 1），MAC 所在的地址有多台设备应答时也不发送。广播地址（255.255.255.255 或本机网络的广播地址）会重启收到的每台设备，要加 --yes。读取时有设备从别的地址应答的地址（定向广播）也要加 --yes。读取时没有应答的地址仍会发送，但退出码为 1。没有 --follow 时只发送命令，不跟随设备。</source>
        <translation>Sends one reboot command to every device given. A device given by its MAC is first found by a broadcast read, at the address it answers from now; a MAC not found is listed and sent nothing (exit code 1), and nothing is sent either when more than one device answers from the address of the MAC. A broadcast address (255.255.255.255 or the broadcast address of a network of this machine) reboots every device that receives it and needs --yes. So does an address that devices answer the read from other addresses than itself (a directed broadcast). An address where nothing answers the read is sent the command all the same, with exit code 1. Without --follow the command is only sent; the device is not followed.</translation>
    </message>
    <message>
        <source>%1  已重启，重新应答（MAC %2）
</source>
        <translation>%1  rebooted, answering again (MAC %2)
</translation>
    </message>
    <message>
        <source>%1  已重启，在 %2 重新应答（MAC %3）
</source>
        <translation>%1  rebooted, answering again at %2 (MAC %3)
</translation>
    </message>
    <message>
        <source>重启后 %1 秒内没有再看到设备：%2（MAC %3）</source>
        <translation>Device not seen again within %1 seconds after the reboot: %2 (MAC %3)</translation>
    </message>
    <message>
        <source>另有 %1 个地址冲突（输出的 conflict 列）</source>
        <translation>%1 more addresses in conflict (the conflict column of the output)</translation>
    </message>
    <message>
        <source>在本机各网卡上临时添加该网络的地址后，%1 仍没有应答</source>
        <translation>%1 still does not answer after an address in its network was added for a while on every adapter of this machine</translation>
    </message>
    <message>
        <source>%1 不在本机的任何网络中，也没有应答；没有写入。本工具有管理员权限（%2）时会临时添加一个该网络的本机地址。也可以自己添加（设备接在哪块网卡上就用哪一行），再运行本命令：</source>
        <translation>%1 is outside every network of this machine and does not answer; nothing was written. With administrator rights (%2) this tool adds an address in that network for a while. You can also add one yourself (the line of the adapter the device is plugged into) and run this command again:</translation>
    </message>
    <message>
        <source>无法在网卡 %1 上添加地址 %2/%3：%4</source>
        <translation>Cannot add the address %2/%3 on adapter %1: %4</translation>
    </message>
    <message>
        <source>已在网卡 %1 上临时添加本机地址 %2/%3（%4 秒后自动失效），以到达 %5</source>
        <translation>Added the address %2/%3 on adapter %1 for a while (it lapses by itself after %4 s) to reach %5</translation>
    </message>
    <message>
        <source>已删除临时添加的本机地址 %1/%2（网卡 %3）</source>
        <translation>Removed the temporary address %1/%2 (adapter %3)</translation>
    </message>
    <message>
        <source>  用完后删除：sudo ip addr del %1/%2 dev %3；netsh interface ipv4 delete address &quot;%4&quot; %1</source>
        <translation>  Remove it afterwards: sudo ip addr del %1/%2 dev %3; netsh interface ipv4 delete address &quot;%4&quot; %1</translation>
    </message>
    <message>
        <source>无法删除临时地址 %1/%2（网卡 %3）：%4；它将在 %5 秒内自动失效</source>
        <translation>Cannot remove the temporary address %1/%2 (adapter %3): %4; it lapses by itself within %5 s</translation>
    </message>
    <message>
        <source>收集 %1 上所有设备的 MAC（广播 %2 秒），计划 %3 行；日志 %4</source>
        <translation>Collecting the MAC of every device at %1 (broadcast for %2 s), plan of %3 lines; log %4</translation>
    </message>
    <message>
        <source>%1 上没有设备应答，什么也没有写入</source>
        <translation>No device answers at %1; nothing was written</translation>
    </message>
    <message>
        <source>%1 上有 %2 台设备：%3</source>
        <translation>%2 devices at %1: %3</translation>
    </message>
    <message>
        <source>MAC %1 没有对应的计划行，没有写入</source>
        <translation>MAC %1 has no line in the plan; not written</translation>
    </message>
    <message>
        <source>%1: MAC %2 没有在 %3 应答，这一行没有用</source>
        <translation>%1: MAC %2 did not answer at %3; this line was not used</translation>
    </message>
    <message>
        <source>%1: 没有设备用这一行（%2 上只有 %3 台）</source>
        <translation>%1: no device for this line (only %3 at %2)</translation>
    </message>
    <message>
        <source>%1  MAC %2 没有完整应答，没有写入</source>
        <translation>%1  MAC %2 did not answer in full; not written</translation>
    </message>
    <message>
        <source>%1 应答的是另一台设备：MAC %2，不是 %3，没有写入</source>
        <translation>%1 is answered by another device: MAC %2, not %3; not written</translation>
    </message>
    <message>
        <source>有设备失败，其余设备不再写入（继续写入请加 --keep-going）</source>
        <translation>A device failed; the others are not written (add --keep-going to go on)</translation>
    </message>
    <message>
        <source>已完成 %1 台，失败 %2 台，没有写入 %3 台；日志 %4</source>
        <translation>%1 done, %2 failed, %3 not written; log %4</translation>
    </message>
    <message>
        <source>收集 %1 上的设备（已听到 %2 台）</source>
        <translation>Collecting the devices at %1 (%2 heard)</translation>
    </message>
    <message>
        <source>等 %1 台设备在新地址应答，已完成 %2 台</source>
        <translation>Waiting for %1 devices to answer at their new address, %2 done</translation>
    </message>
    <message>
        <source>同时处理出厂地址上的所有设备（一箱设备接在同一个交换机上；需要 root 或 CAP_NET_ADMIN，否则逐台进行）</source>
        <translation>every device at the factory address at once (a box of devices on one switch; needs root or CAP_NET_ADMIN, otherwise one at a time)</translation>
    </message>
    <message>
        <source>计划.csv --at 地址 [--all] [--log 文件] [--keep-going]</source>
        <translation>PLAN.csv --at ADDRESS [--all] [--log FILE] [--keep-going]</translation>
    </message>
    <message>
        <source>MAC %1 不在计划中，没有写入</source>
        <translation>MAC %1 is not in the plan; not written</translation>
    </message>
    <message>
        <source>%1 不在本机任何网卡的网络中，不能固定它的邻居表项</source>
        <translation>%1 is in no network of this machine&apos;s adapters; its neighbour entry cannot be pinned</translation>
    </message>
    <message>
        <source>无法在网卡 %1 上把 %2 的邻居表项固定到 MAC %3：%4</source>
        <translation>Could not pin the neighbour entry of %2 on adapter %1 to MAC %3: %4</translation>
    </message>
    <message>
        <source>已在网卡 %1 上把 %2 的邻居表项固定到 MAC %3</source>
        <translation>Pinned the neighbour entry of %2 on adapter %1 to MAC %3</translation>
    </message>
    <message>
        <source>无法删除网卡 %1 上 %2 的固定邻居表项：%3；请运行 %4</source>
        <translation>Could not remove the pinned neighbour entry of %2 on adapter %1: %3; run %4</translation>
    </message>
    <message>
        <source>已删除网卡 %1 上 %2 的固定邻居表项</source>
        <translation>Removed the pinned neighbour entry of %2 on adapter %1</translation>
    </message>
    <message>
        <source>不是 MAC</source>
        <translation>not a MAC</translation>
    </message>
    <message>
        <source>（有管理员权限 root 或 CAP_NET_ADMIN 时，本工具把这个地址的邻居表项固定到这个 MAC，只发给这一台）</source>
        <translation> (with administrator rights, root or CAP_NET_ADMIN, this tool pins the neighbour entry of the address to this MAC and sends to that device alone)</translation>
    </message>
    <message>
        <source>以管理员身份运行</source>
        <translation>Run as administrator</translation>
    </message>
    <message>
        <source>root 或 CAP_NET_ADMIN</source>
        <translation>root or CAP_NET_ADMIN</translation>
    </message>
    <message>
        <source>每台新设备开始时删除本机 %1 的邻居表项（网卡 %2），让系统用 ARP 找到正在应答的这台</source>
        <translation>As each new device begins, this machine&apos;s neighbour entry of %1 (adapter %2) is deleted, so that the system finds the device answering there by ARP</translation>
    </message>
    <message>
        <source>没有管理员权限（%1），不能固定邻居表项：逐台进行，请一次只接一台</source>
        <translation>No administrator privilege (%1) to pin neighbour entries: one device at a time, plug in one at a time</translation>
    </message>
    <message>
        <source>（以管理员身份运行时，本工具把这个地址的邻居表项固定到这个 MAC，只发给这一台）</source>
        <translation> (run as administrator, this tool pins the neighbour entry of the address to this MAC and sends to that device alone)</translation>
    </message>
    <message>
        <source>同时设置 %1 台设备：网卡 %2 上 %3 的邻居表项在每个发往它的数据报之前固定到收件设备的 MAC</source>
        <translation>Setting up %1 devices together: before each datagram to %3, its neighbour entry on adapter %2 is pinned to the MAC of the device it is for</translation>
    </message>
    <message>
        <source>读取 %1 台设备</source>
        <translation>Reading %1 devices</translation>
    </message>
    <message>
        <source>%1 台在写入，%2 台在重启，已完成 %3 台</source>
        <translation>%1 being written, %2 rebooting, %3 done</translation>
    </message>
    <message>
        <source>已中断：正在写入的 %1 台设备（%2）会写完、核对并记入日志，不重启（再按一次 Ctrl-C 立即退出）</source>
        <translation>Interrupted: the %1 devices being written (%2) will be finished, verified and logged, and not rebooted (press Ctrl-C again to quit at once)</translation>
    </message>
    <message>
        <source>同时处理出厂地址上的所有设备（一箱设备接在同一个交换机上；需要以管理员身份运行，否则逐台进行）</source>
        <translation>every device at the factory address at once (a box of devices on one switch; run as administrator, otherwise one at a time)</translation>
    </message>
    <message>
        <source>每秒四次向 --at 地址读取。出现一台还没处理过的设备（按 MAC）时，读取它的参数，写入计划的下一行并核对，重启它，在新地址找到它并读回核对，输出一行并记入日志，然后等下一台。计划的列同 apply，但没有 device 列，每一行都要有 ip。两台设备同时从这个地址应答时不写入，等到只剩一台。计划用完时退出码 0；Ctrl-C 退出码 130（日志记到那时为止）；有设备失败时退出码 1（没有 --keep-going 时在第一次失败后停止）。计划可以有 mac 列：每一行给这个 MAC 的设备，计划里没有的设备不写入。--all：先广播收集 2 秒，读出出厂地址上所有设备的 MAC，按 MAC 顺序（或按 mac 列）给每台一行；然后同时读取、核对、写入并重启所有设备：每个发往出厂地址的数据报发出之前，把本机对它的邻居表项固定到收件设备的 MAC；先核对完所有设备再写入（有一台被拒绝时都不写入，除非 --keep-going）。同时跟随所有设备到新地址，最后删除固定的表项。没有行的设备不写入，没有设备的行逐个列出（退出码 1）。</source>
        <translation>Reads the --at address four times a second. When a device not yet handled appears (by MAC), reads its parameters, writes the next line of the plan and verifies it, reboots it, finds it at the new address and reads it back to verify, prints a line and logs it, then waits for the next one. The plan has the columns of apply but no device column, and every line needs ip. While two devices answer from the address at once nothing is written until only one is left. Exit code 0 when the plan is used up; 130 on Ctrl-C (logged up to then); 1 when a device failed (without --keep-going it stops at the first failure). The plan may have a mac column: each line is for the device with that MAC, and a device the plan does not name is not written. --all: collects by broadcast for 2 s the MAC of every device at the factory address and gives each a line, in MAC order (or by the mac column); then reads, checks, writes and reboots all the devices together: before each datagram to the factory address, this machine&apos;s neighbour entry of it is pinned to the MAC of the device it is for; every device is checked before any is written (when one is refused none is written, unless --keep-going). Follows them all to their new addresses at once, and removes the pinned entry at the end. A device without a line is not written; lines without a device are listed (exit code 1).</translation>
    </message>
    <message>
        <source>程序被强行结束（kill -9）时固定的邻居表项会留下，删除：%1</source>
        <translation>A program killed outright (kill -9) leaves the pinned neighbour entry behind; remove it with: %1</translation>
    </message>
</context>
<context>
    <name>Fields</name>
    <message>
        <source>地址</source>
        <translation>ADDRESS</translation>
    </message>
    <message>
        <source>IP 地址</source>
        <translation>IP address</translation>
    </message>
    <message>
        <source>ip地址错误</source>
        <translation>Wrong IP address</translation>
    </message>
    <message>
        <source>网关</source>
        <translation>Gateway</translation>
    </message>
    <message>
        <source>文本</source>
        <translation>TEXT</translation>
    </message>
    <message>
        <source>服务器地址</source>
        <translation>Server</translation>
    </message>
    <message>
        <source>服务器地址错误</source>
        <translation>Wrong server address</translation>
    </message>
    <message>
        <source>端口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>（0 到 65535）</source>
        <translation> (0 to 65535)</translation>
    </message>
    <message>
        <source>端口错误</source>
        <translation>Wrong port</translation>
    </message>
    <message>
        <source>设备编号</source>
        <translation>Device ID</translation>
    </message>
    <message>
        <source>设备编号错误</source>
        <translation>Wrong device ID</translation>
    </message>
    <message>
        <source>管理卡</source>
        <translation>Admin card</translation>
    </message>
    <message>
        <source>，8 位十六进制</source>
        <translation>, 8 hexadecimal digits</translation>
    </message>
    <message>
        <source>卡号错误</source>
        <translation>Wrong card number</translation>
    </message>
    <message>
        <source>，10 位十进制</source>
        <translation>, 10 decimal digits</translation>
    </message>
    <message>
        <source>DHCP 错误</source>
        <translation>Wrong DHCP</translation>
    </message>
</context>
<context>
    <name>Table</name>
    <message>
        <source>设备地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>卡数</source>
        <translation>Cards</translation>
    </message>
    <message>
        <source>完整</source>
        <translation>Complete</translation>
    </message>
    <message>
        <source>（地址冲突）</source>
        <translation> (address conflict)</translation>
    </message>
    <message>
        <source>地址冲突</source>
        <translation>Address conflict</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>程序</source>
        <translation>Program</translation>
    </message>
    <message>
        <source>用户</source>
        <translation>User</translation>
    </message>
    <message>
        <source>操作</source>
        <translation>Action</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>修改</source>
        <translation>Changes</translation>
    </message>
    <message>
        <source>其他子网（网卡）</source>
        <translation>Other subnet (adapter)</translation>
    </message>
</context>
<context>
    <name>Window</name>
    <message>
        <source>读取参数</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>设备地址</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>基本参数<byte value="xd"/>
操作功能</source>
        <translation>Settings<byte value="xd"/>
Operations</translation>
    </message>
    <message>
        <source>下发参数</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>重启</source>
        <translation>Reboot</translation>
    </message>
    <message>
        <source>清除卡号</source>
        <translation>Clear list</translation>
    </message>
    <message>
        <source>卡号列表</source>
        <translation>Card list</translation>
    </message>
    <message>
        <source>信道设定</source>
        <translation>Set chan.</translation>
    </message>
    <message>
        <source>通道号</source>
        <translation>Plug</translation>
    </message>
    <message>
        <source>信道道号</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>串口</source>
        <translation>Serial port</translation>
    </message>
    <message>
        <source>串口信道</source>
        <translation>Serial port channel</translation>
    </message>
    <message>
        <source>默认值</source>
        <translation>Defaults</translation>
    </message>
    <message>
        <source>搜索</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>锁定</source>
        <translation>Lock</translation>
    </message>
    <message>
        <source>备用文本</source>
        <translation>Spare text</translation>
    </message>
    <message>
        <source>10位</source>
        <translation>Dec</translation>
    </message>
</context>
<context>
    <name>Wording</name>
    <message>
        <source>请选择设备地址</source>
        <translation>Please choose a device address</translation>
    </message>
    <message>
        <source>设备没有应答</source>
        <translation>the device did not answer</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>不一致：%1</source>
        <translation>differs: %1</translation>
    </message>
    <message>
        <source>下发参数未被设备确认：%1
%2</source>
        <translation>Write not confirmed by the device: %1
%2</translation>
    </message>
    <message>
        <source>%1：%2 %3</source>
        <translation>%1: %2 %3</translation>
    </message>
    <message>
        <source>%1：%2 </source>
        <translation>%1: %2 </translation>
    </message>
    <message>
        <source>%1（不是有效的子网掩码）</source>
        <translation>%1 (not a valid subnet mask)</translation>
    </message>
    <message>
        <source>%1（是 %2 的网络地址，设备不能用）</source>
        <translation>%1 (the network address of %2, not usable by a device)</translation>
    </message>
    <message>
        <source>%1（是 %2 的广播地址，设备不能用）</source>
        <translation>%1 (the broadcast address of %2, not usable by a device)</translation>
    </message>
    <message>
        <source>%1（不在新地址的网段 %2 内）</source>
        <translation>%1 (not in the new address&apos;s network %2)</translation>
    </message>
    <message>
        <source>%1（已有另一台设备在用这个地址）</source>
        <translation>%1 (another device already uses this address)</translation>
    </message>
    <message>
        <source>%1（已有另一台设备在用这个地址：%2）</source>
        <translation>%1 (another device already uses this address: %2)</translation>
    </message>
    <message>
        <source>本机的网络到不了 %1：设备改用这个地址后，本机会失去这台设备（%2；确实要这样做请加 --force）</source>
        <translation>This machine&apos;s networks cannot reach %1: once the device uses this address, this machine loses it (%2; add --force if that is really meant)</translation>
    </message>
    <message>
        <source>地址冲突：%1
同一地址有多台设备应答，请逐台接入后再修改。</source>
        <translation>Address conflict: %1
Several devices answer at the same address; connect them one at a time before changing them.</translation>
    </message>
    <message>
        <source>地址冲突：%1
不能下发参数</source>
        <translation>Address conflict: %1
Cannot write parameters</translation>
    </message>
    <message>
        <source>无法使用 UDP 端口 %1：</source>
        <translation>Cannot use UDP port %1: </translation>
    </message>
</context>
<context>
    <name>korvane::App</name>
    <message>
        <source>Korvane 设置</source>
        <translation>Korvane Setup</translation>
    </message>
</context>
<context>
    <name>korvane::MainMenuBar</name>
    <message>
        <source>文件</source>
        <translation>File</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>还原</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>剪切</source>
        <translation>Cut</translation>
    </message>
    <message>
        <source>拷贝</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>粘贴</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Select All</translation>
    </message>
</context>
<context>
    <name>korvane::frmMain</name>
    <message>
        <source>Korvane 设置</source>
        <translation>Korvane Setup</translation>
    </message>
</context>
</TS>
