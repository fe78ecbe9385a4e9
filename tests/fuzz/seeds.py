#!/usr/bin/env python3
"""Writes the seed corpora under corpus/ from the byte images that the unit
tests use (tests/intercom, tests/device_services), so that coverage starts
at the real paths. Run it again after changing an image; libFuzzer finds the
rest. Every file is one input."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def crc16(data):
    crc = 0
    for b in data:
        t = (b ^ (crc >> 8)) & 0xFFFF
        crc = ((crc << 8) ^ t ^ (t << 1) ^ (t << 2)) & 0xFFFF
    return crc


def frame(channel, payload, size=None, check=None, fill=0):
    """A 1024-byte host-link frame; `size` and `check` may lie."""
    size = len(payload) if size is None else size
    head = bytes([channel]) + struct.pack('<H', size) + payload
    body = head + bytes([fill]) * (1022 - len(head))
    covered = min(size, 1019)
    return body + struct.pack('<H', crc16(body[:3 + covered]) if check is None else check)


def record(channel, payload):
    """One host frame of the frame-stream targets: channel, u16 length, payload."""
    return bytes([channel]) + struct.pack('<H', len(payload)) + payload


def lights(preset, r, g, b):
    return bytes([0, preset, b, g, r, 255])


def write(target, name, data):
    folder = os.path.join(HERE, 'corpus', target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


# The frame check: valid frames of every kind, the size limits, a bad check.
write('intercom_frame', 'heartbeat', frame(11, bytes([1, 0])))
write('intercom_frame', 'channel_ready_7', frame(11, bytes([0, 7])))
write('intercom_frame', 'empty_on_3', frame(3, b''))
write('intercom_frame', 'abc_on_1', frame(1, b'abc'))
write('intercom_frame', 'full_on_9', frame(9, bytes([0xA5]) * 1019))
write('intercom_frame', 'size_1020', frame(3, b'', size=1020, fill=0x3C))
write('intercom_frame', 'bad_check_on_3', frame(3, bytes([0xDE, 0xAD, 0xBE, 0xEF]), check=0))
write('intercom_frame', 'bad_check_on_6', frame(6, bytes([0xDE, 0xAD, 0xBE, 0xEF]), check=0))
write('intercom_frame', 'meta_size_3', frame(11, bytes([1, 0, 0])))
write('intercom_frame', 'meta_type_2', frame(11, bytes([2, 0])))
write('intercom_frame', 'ready_for_11', frame(11, bytes([0, 11])))
write('intercom_frame', 'channel_12', frame(12, bytes([0, 1])))
write('intercom_frame', 'channel_255', frame(255, bytes([7])))
write('intercom_frame', 'two_frames', frame(3, bytes([9, 8, 7])) + frame(10, bytes([1, 2])))

# The link end to end: the same frames as records.
for name, ch, payload in [
    ('heartbeat', 11, bytes([1, 0])), ('channel_ready_7', 11, bytes([0, 7])), ('empty_on_3', 3, b''),
    ('meta_size_3', 11, bytes([1, 0, 0])), ('meta_empty', 11, b''), ('meta_type_2', 11, bytes([2, 0])),
    ('ready_for_11', 11, bytes([0, 11])), ('channel_12', 12, bytes([0, 1])), ('channel_255', 255, bytes([7])),
    ('sl_info_9', 9, bytes([1])), ('debug_10', 10, bytes([1])), ('input_0', 0, bytes([0x5A])),
]:
    write('intercom_link', name, record(ch, payload))
write('intercom_link', 'burst', b''.join(record(ch, bytes([ch])) for ch in (0, 9, 10, 11, 12)))

# Channel 3: the commands of the status-lights tests and the refused frames.
for name, payload in [
    ('blink_red', lights(4, 255, 0, 0)), ('static_red', lights(1, 255, 0, 0)), ('fade', lights(2, 200, 100, 255)),
    ('rainbow', lights(3, 1, 2, 3)), ('off', lights(0, 255, 255, 255)), ('brightness_50', bytes([1, 50, 0, 0, 0, 0])),
    ('empty', b''), ('five_bytes', bytes([0, 1, 0, 0, 255])), ('seven_bytes', bytes([0, 1, 0, 0, 255, 255, 0])),
    ('id_two', bytes([2, 1, 0, 0, 255, 255])), ('id_ff', bytes([0xFF, 1, 0, 0, 255, 255])),
    ('preset_five', bytes([0, 5, 0, 0, 255, 255])), ('brightness_101', bytes([1, 101, 0, 0, 0, 0])),
]:
    write('status_lights', name, record(3, payload))
write('status_lights', 'brightness_then_colour',
      record(3, bytes([1, 34, 0, 0, 0, 0])) + record(3, lights(1, 0, 76, 228)))

# Channel 6: the key-backup commands of its tests (head: cmd, address,
# data_size, then data) and the refused shapes.
def backup(cmd, address=0, data=b'', data_size=None):
    size = len(data) if data_size is None else data_size
    return struct.pack('<III', cmd, address, size) + data


for name, payload in [
    ('read', backup(0)), ('write_16', backup(1, 0x100, bytes(range(16)))), ('nwp_init', backup(2)),
    ('nwp_deinit', backup(3)), ('wipe', backup(4)), ('unknown_9', backup(9)), ('short', bytes([1, 0])),
    ('write_short_head', struct.pack('<II', 1, 0)), ('write_size_lies', backup(1, 0, bytes(4), data_size=64)),
    ('write_past_area', backup(1, 0x4FF0, bytes(32))), ('write_513', backup(1, 0, bytes(513))),
    ('write_at_end', backup(1, 0x4E00, bytes(512))),
]:
    write('crypto_backup', name, record(6, payload))

# The launcher's options (arguments split by NUL) from its option tests.
for name, args in [
    ('help', ['--help']), ('fast_run', ['--time', 'fast', '--run-for', '010', '--seed', '7']),
    ('file_console', ['--console', 'file:/tmp/console.txt', '--trace', 't.bin']),
    ('memory_flash', ['--flash', 'memory', '--no-control']), ('socket_host', ['--host', 'socket:/tmp/h.sock']),
    ('no_host', ['--host', 'none', '--console', 'pty']), ('bad_seed', ['--seed', ' -1']),
    ('missing_value', ['--run-for']), ('unknown', ['--fly']),
]:
    write('launcher_options', name, '\0'.join(args).encode())

# Board-control lines from the world's tests and the launcher's help.
for name, text in [
    ('press_ok', 'press ok\nrelease ok\n'), ('switch', 'switch yaro\nswitch settings\n'),
    ('knob', 'knob 3\nknob -2\n'), ('light_help', 'light\nhelp\n'), ('bad', 'press\nknob x\nswitch up\n'),
]:
    write('board_control', name, text.encode())

# Channel 7: the TLS crypto requests of its tests (812 bytes: type, pad,
# id, key id, pad, message, length) and frames of another size.
def tls(kind, ident, key, message=b'', length=None):
    length = len(message) if length is None else length
    return struct.pack('<BBHB3x', kind, 0, ident, key) + message.ljust(800, b'\0') + struct.pack('<I', length)


for name, payload in [
    ('cert_intermediate', tls(0, 1, 0)), ('cert_device', tls(0, 2, 1)), ('cert_unknown_key', tls(0, 3, 2)),
    ('sign_device', tls(1, 4, 1, b'hello')), ('sign_intermediate', tls(1, 5, 0, bytes(range(64)))),
    ('sign_800', tls(1, 6, 1, bytes([7]) * 800)), ('sign_length_801', tls(1, 7, 1, b'x', length=801)),
    ('sign_empty', tls(1, 8, 1)), ('type_2', tls(2, 9, 1)), ('short', bytes(811)), ('long', bytes(813)),
]:
    write('tls_crypto', name, record(7, payload))
