<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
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
        <source>服务器地址</source>
        <translation>Server</translation>
    </message>
    <message>
        <source>端口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>下发参数</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>管理卡</source>
        <translation>Admin card</translation>
    </message>
    <message>
        <source>设备编号</source>
        <translation>Device ID</translation>
    </message>
    <message>
        <source>网关</source>
        <translation>Gateway</translation>
    </message>
    <message>
        <source>IP 地址</source>
        <translation>IP address</translation>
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
        <source>卡号错误</source>
        <translation>Wrong card number</translation>
    </message>
    <message>
        <source>ip地址错误</source>
        <translation>Wrong IP address</translation>
    </message>
    <message>
        <source>服务器地址</source>
        <translation>server address</translation>
    </message>
    <message>
        <source>端口</source>
        <translation>port</translation>
    </message>
    <message>
        <source>管理卡</source>
        <translation>management card</translation>
    </message>
    <message>
        <source>IP 地址</source>
        <translation>IP address</translation>
    </message>
    <message>
        <source>网关</source>
        <translation>gateway</translation>
    </message>
    <message>
        <source>设备编号</source>
        <translation>device ID</translation>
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
        <source>无法使用 UDP 端口 %1：</source>
        <translation>Cannot use UDP port %1: </translation>
    </message>
    <message>
        <source>Korvane 设置</source>
        <translation>Korvane Setup</translation>
    </message>
</context>
</TS>
