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

# Raw bytes on the line: byte 0 is how many of the rest go before the
# handshake (noise, a wrong control string, a hex string like the git hash),
# the rest after it (whole frames, a bad check, a torn frame, odd sizes).
def line(before, after):
    return bytes([len(before)]) + before + after


for name, before, after in [
    ('clean', b'', b''), ('noise_u', b'U' * 8, b''), ('hex_string', b'0123456789abcdef' * 2 + b'01234567', b''),
    ('zeros', bytes(16), b''), ('ff', b'\xff' * 16, b''),
    ('input_frame', b'', frame(0, bytes([0x5A]))), ('heartbeat', b'', frame(11, bytes([1, 0]))),
    ('channel_ready_7', b'', frame(11, bytes([0, 7]))), ('meta_size_3', b'', frame(11, bytes([1, 0, 0]))),
    ('channel_12', b'', frame(12, bytes([0, 1]))), ('channel_255', b'', frame(255, bytes([7]))),
    ('size_1020', b'', frame(3, b'', size=1020, fill=0x3C)), ('bad_check', b'', frame(3, b'\xde\xad', check=0)),
    ('torn_frame', b'', frame(0, bytes([0x5A]))[:600]), ('stray_then_frame', b'', b'U' + frame(0, bytes([0x5A]))),
    ('two_frames', b'U' * 3, frame(9, bytes([1])) + frame(10, bytes([2]))),
]:
    write('intercom_line', name, line(before, after))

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

# The provisioning tool's options (split by NUL) from its tool tests.
for name, args in [
    ('image_serial', ['--image', '/tmp/x/flash.bin', '--serial', 'SN-42']),
    ('longest_serial', ['--serial', 'A-' + '7' * 41]), ('too_long_serial', ['--serial', 'A-' + '7' * 42]),
    ('help_after', ['--serial', 'SN-1', '--help']), ('short_help', ['-h']), ('empty_serial', ['--serial', '']),
    ('quote_serial', ['--serial', "a'b"]), ('keep_pki', ['--keep-pki', '/tmp/pki', '--serial', 'X']),
    ('quote_pki', ['--keep-pki', "/tmp/x'y"]), ('missing_value', ['--image']), ('unknown', ['--colour', 'red']),
]:
    write('provisioning_options', name, '\0'.join(args).encode())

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

# The command line's parsers: byte 0 picks the argument readers (two bits a
# step: int, word, hex, rest), then the key strokes and argument text of
# the escape-parser and argument tests (0x00: the 10 ms pause).
for name, picks, text in [
    ('cursor_keys', 0x00, b'\x1b[A\x1b[B\x1b[C\x1b[D'), ('home_end', 0x55, b'\x1b[H\x1b[F'),
    ('ctrl_right', 0xAA, b'\x1b[1;5C'), ('alt_up', 0xFF, b'\x1b[1;3A'), ('meta_down', 0x1B, b'\x1b[1;9B'),
    ('unknown_final', 0xE4, b'\x1b[Zq'), ('delete_key', 0x00, b'\x1b[3~'), ('esc_esc', 0x00, b'\x1b\x1b'),
    ('half_then_pause', 0x00, b'\x1b[\x00a'), ('modifier_cut', 0x00, b'\x1b[1;5\x00z'), ('alt_x', 0x00, b'\x1bx'),
    ('ints', 0x00, b'0x1F word -17  next  017 x 0b101 b 12abc rest 2147483647 -2147483648 09'),
    ('int_refused', 0x00, b'2147483648 0x --5'), ('words', 0x55, b'alpha  beta\tgamma \r\n'),
    ('hex_8', 0xAA, b'00112233 aabbccddeeff0011 zz'), ('rest', 0xC7, b'12 CN=device, O=Vuno  \r\n'),
]:
    write('cli_parsers', name, bytes([picks]) + text)

# Channel 4: messages of the command-line tests (type in bits 7-6, length
# in bits 5-0) as host frames.
def cli(kind, data=b''):
    return record(4, bytes([(kind << 6) | len(data)]) + data)


def typed(text):
    return b''.join(cli(2, text[i:i + 63]) for i in range(0, len(text), 63))


for name, data in [
    ('spawn_help', cli(0) + typed(b'help\r')), ('spawn_echo', cli(0) + typed(b'echo hello world\r')),
    ('top_ctrl_c', cli(0) + typed(b'top 0\r') + typed(b'top 5\r\x03')), ('log_debug', cli(0) + typed(b'log debug\r\x03')),
    ('free', cli(0) + typed(b'free\rfree_blocks\ruptime\r')), ('device_info', cli(0) + typed(b'device_info\r')),
    ('edit_keys', cli(0) + typed(b'ech\t \x1b[D\x1b[C\x1b[1;5D\x1b[H\x1b[F\x7f\x08\x17o x\r\x1b[A\x1b[B\r')),
    ('history', cli(0) + typed(b'uptime\r\x1b[A\r\x1b[A\x1b[A\x1b[B\r')), ('ctrl_l_d', cli(0) + typed(b'\x0c\x04')),
    ('unknown_command', cli(0) + typed(b'fly away\r?\r')), ('exit_spawn', cli(0) + typed(b'exit\r') + cli(0)),
    ('second_spawn', cli(0) + cli(0) + typed(b'help\r')), ('disconnect', cli(0) + cli(1) + typed(b'help\r')),
    ('data_without_shell', typed(b'help\r')), ('type_3', record(4, bytes([0xC0]))),
    ('length_lies', record(4, bytes([0x85, ord('a')]))), ('empty', record(4, b'')),
    ('long_paste', cli(0) + typed(b'echo ' + b'x' * 300 + b'\r')),
]:
    write('cli_shell', name, data)

# Matter TLV: the element encodings of the TLV tests.
for i, hexa in enumerate([
    '00ef', '01d4fe', '02ffffff7f', '0300000000ffffffff', '042a', '05409c', '070000000000010000', '08', '09',
    '0a33338f41', '0b6666666666e63140', '0c0648656c6c6f21', '10050001020304', '14', '1518', '15240101',
    '152c0004726f6f6d2c01076b69746368656e18', '152c0004726f6f6d2c01076b69746368656e1804ff', '1536001818',
    '172403013604000114', '24012a', '4401002a', '64a08601002a', 'c4f1ffedde01002a', 'e4f1ffeddeedfe55aa2a',
    '0c0548656c', '05ff', '19', '1818',
]):
    write('matter_tlv', 'element_%02d' % i, bytes.fromhex(hexa))

# ACL writes: a list of AccessControlEntryStruct (1 privilege, 2 mode,
# 3 subjects, 4 targets {0 cluster, 1 endpoint, 2 device type}, 0xFE fabric).
def acl_entry(privilege, mode, subjects=None, targets=None):
    out = bytes([0x15, 0x24, 1, privilege, 0x24, 2, mode])
    if subjects is None:
        out += bytes([0x34, 3])
    else:
        out += bytes([0x36, 3]) + b''.join(bytes([0x07]) + struct.pack('<Q', s) for s in subjects) + b'\x18'
    if targets is None:
        out += bytes([0x34, 4])
    else:
        out += bytes([0x36, 4])
        for cluster, endpoint, device_type in targets:
            out += b'\x15'
            out += (bytes([0x26, 0]) + struct.pack('<I', cluster)) if cluster is not None else bytes([0x34, 0])
            out += (bytes([0x25, 1]) + struct.pack('<H', endpoint)) if endpoint is not None else bytes([0x34, 1])
            out += (bytes([0x26, 2]) + struct.pack('<I', device_type)) if device_type is not None else bytes([0x34, 2])
            out += b'\x18'
        out += b'\x18'
    return out + bytes([0x24, 0xFE, 1, 0x18])


def acl(*entries):
    return b'\x16' + b''.join(entries) + b'\x18'


admin = acl_entry(5, 2, [112233])
for name, data in [
    ('admin_only', acl(admin)), ('empty', acl()),
    ('four_entries', acl(admin, acl_entry(3, 2, [0x1001], [(6, None, None)]), acl_entry(4, 2, None, [(None, 1, None)]),
                         acl_entry(1, 2, None, [(3, None, 0x100)]))),
    ('five_entries', acl(admin, admin, admin, admin, admin)),
    ('five_subjects', acl(admin, acl_entry(3, 2, [1, 2, 3, 4, 5]))),
    ('four_targets', acl(admin, acl_entry(3, 2, None, [(6, None, None)] * 4))),
    ('group_operate', acl(admin, acl_entry(3, 3, [1, 0xFFFF]))),
    ('group_administer', acl(admin, acl_entry(5, 3, [7]))),
    ('mode_pase', acl(admin, acl_entry(3, 1))), ('privilege_6', acl(admin, acl_entry(6, 2))),
    ('cat_subject', acl(admin, acl_entry(3, 2, [0xFFFFFFFD00010001]))),
    ('endpoint_and_type', acl(admin, acl_entry(3, 2, None, [(None, 1, 0x100)]))),
    ('null_target', acl(admin, acl_entry(3, 2, None, [(None, None, None)]))),
    ('not_a_list', bytes([0x04, 0x05])),
]:
    write('matter_acl', name, data)

# Onboarding codes: the published ones and the refused texts.
for name, text in [
    ('qr_on_network', 'MT:Y.K90AFN00KA0648G00'), ('qr_ble', 'MT:Y.K9042C00KA0648G00'), ('manual', '34970112332'),
    ('manual_custom', '749701123365521327685'), ('manual_bad_check', '34970112333'), ('qr_no_prefix', 'Y.K90AFN00KA0648G00'),
    ('qr_truncated', 'MT:Y.K90AFN00KA0648G'), ('qr_empty', 'MT:'), ('twelve_digits', '349701123320'),
]:
    write('matter_onboarding', name, text.encode())

# The NVM3 region at boot: records of kind (0 write, 1 AND, 2 erase 16 x n),
# 16-bit offset and length over a valid store; from the power-cut tests'
# shapes: a page header, an object header, a half-programmed record, an
# erase cut short, a whole page gone.
def patch(kind, offset, data=b'', length=None):
    n = len(data) if length is None else length
    return bytes([kind]) + struct.pack('<H', offset) + bytes([n]) + data


for name, data in [
    ('valid', b''), ('page_header', patch(0, 0, bytes(16))), ('object_header', patch(0, 16, bytes([0xFF, 0, 0x12, 0x34]))),
    ('half_program', patch(1, 40, bytes([0x0F]) * 32)), ('erase_cut', patch(2, 4096, length=8)),
    ('page_gone', patch(2, 0, length=255) + patch(2, 4080, length=1)), ('second_page', patch(0, 4096 + 16, b'\x00' * 8)),
    ('tail_erased', patch(2, 8192 + 200, length=200)), ('last_page', patch(0, 36864, bytes(64))),
]:
    write('nvm3_boot', name, data)

# Channels without a receiver: the shapes of the link tests on 9, 10, the
# channels nothing opened, the meta channel and numbers past it.
for name, records in [
    ('sl_info_9', [(9, bytes([1]))]), ('full_on_9', [(9, bytes([0xA5]) * 1019)]), ('debug_10', [(10, b'\x01\x02')]),
    ('unopened', [(ch, bytes([ch])) for ch in (0, 1, 2, 3, 4, 5, 8)]), ('meta', [(11, bytes([0, 9])), (11, bytes([1, 0]))]),
    ('numbers_past', [(12, b''), (200, b'x'), (255, bytes(259))]), ('empty_on_9', [(9, b'')]),
]:
    write('services_channels', name, b''.join(record(ch, p) for ch, p in records))

# The key area at boot, with the same patch records over a valid area
# (slot headers of 28 bytes: magic, reserved, size, type, flags, id,
# reserved, CRC-32): the damaged shapes of the key-store tests.
for name, data in [
    ('valid', b''), ('magic', patch(0, 0, b'OVAX')), ('size_lies', patch(0, 6, struct.pack('<H', 0xFFFF))),
    ('crc', patch(1, 24, bytes(4))), ('data_bit', patch(1, 40, bytes([0xFE]))), ('header_erased', patch(2, 44, length=2)),
    ('second_slot_size', patch(0, 44 + 6, struct.pack('<H', 997))), ('user_partition', patch(0, 0x4000, bytes(28))),
    ('foreign_tail', patch(0, 0x3F00, b'\x00' * 8)), ('user_full', patch(0, 0x4FF0, b'\x4f\x56\x41\x54')),
]:
    write('key_store_boot', name, data)

# The whole flash at boot: (area byte: even the key area, odd the NVM3
# region; record count; patch records) over a provisioned key store and the
# NVM3 region of a device in use, in the damaged shapes of both stores'
# tests, alone and together.
def area(which, *patches):
    return bytes([which, len(patches)]) + b''.join(patches)


for name, data in [
    ('clean', b''), ('nvm3_page_header', area(1, patch(0, 0, bytes(16)))),
    ('nvm3_object_header', area(1, patch(0, 16, bytes([0xFF, 0, 0x12, 0x34])))),
    ('nvm3_half_program', area(1, patch(1, 40, bytes([0x0F]) * 32))), ('nvm3_erase_cut', area(1, patch(2, 4096, length=8))),
    ('nvm3_page_gone', area(1, patch(2, 0, length=255), patch(2, 4080, length=1))),
    ('nvm3_tail_erased', area(1, patch(2, 8192 + 200, length=200))), ('nvm3_stray_page', area(1, patch(0, 20480 + 64, b'\x00'))),
    ('key_magic', area(0, patch(0, 0, b'OVAX'))), ('key_crc', area(0, patch(1, 24, bytes(4)))),
    ('key_data_bit', area(0, patch(1, 40, bytes([0xFE])))), ('key_header_erased', area(0, patch(2, 44, length=2))),
    ('key_user_partition', area(0, patch(0, 0x4000, bytes(28)))),
    ('both', area(0, patch(1, 24, bytes(4))) + area(1, patch(0, 0, bytes(16)))),
    ('scattered', area(1, patch(0, 3 * 4096 + 16, bytes(range(64))), patch(1, 100, bytes(32)), patch(2, 12288, length=4))
     + area(0, patch(0, 200, bytes(range(64, 128))), patch(1, 60, bytes([0xF0]) * 16))),
]:
    write('boot_image', name, data)

# The provisioning tool's records (type, id, u16 length, data) in the
# shapes the factory writes: AES keys, a key pair, certificates, the
# Matter setup and device-information records, and the limits.
def factory(kind, ident, data):
    return bytes([kind, ident]) + struct.pack('<H', len(data)) + data


for name, data in [
    ('aes_keys', factory(2, 5, bytes(range(32))) + factory(2, 6, bytes(range(32, 64)))),
    ('key_pair', factory(8, 17, bytes([7]) * 32) + factory(10, 17, b'\x04' + bytes([9]) * 64)),
    ('certificates', factory(12, 3, bytes([0x30]) * 500) + factory(12, 16, bytes([0x30]) * 700)),
    ('matter_setup', factory(14, 2, struct.pack('<I', 1000)) + factory(14, 3, struct.pack('<H', 3840))),
    ('device_info', factory(15, 2, b'Vuno') + factory(15, 5, b'https://vuno.example/light')),
    ('slot_996', factory(12, 22, bytes([0xAB]) * 996)), ('slot_997', factory(12, 22, bytes([0xAB]) * 997)),
    ('duplicate', factory(2, 5, bytes(32)) + factory(2, 5, bytes([1]) * 32)), ('empty_record', factory(15, 9, b'')),
]:
    write('provisioning_image', name, data)

# The Matter key-value store's records: byte 0 bit 0 the migration counter
# (today's layout), then (slot or 255 for the key map, u16 length, bytes),
# in the shapes of the store's tests: a key and its value in a slot, the
# map of 255 16-bit hashes, the older layout's map of 33-byte names.
def kvs(slot, data):
    return bytes([slot]) + struct.pack('<H', len(data)) + data


for name, data in [
    ('empty_today', b'\x01'), ('empty_older', b'\x00'),
    ('one_key', b'\x01' + kvs(0, b'f/1/nfirst') + kvs(255, struct.pack('<H', 0x1234) + bytes(508))),
    ('map_short', b'\x01' + kvs(255, bytes(10))), ('map_long', b'\x01' + kvs(255, bytes([0xFF]) * 600)),
    ('slot_without_map', b'\x01' + kvs(7, b'g/a/bvalue')),
    ('older_layout', b'\x00' + kvs(255, b'f/1/n'.ljust(33, b'\0') * 3) + kvs(0, b'first') + kvs(1, b'second')),
    ('last_slot', b'\x01' + kvs(254, b'x' * 40) + kvs(255, bytes(508) + struct.pack('<H', 0xBEEF))),
]:
    write('kvs_boot', name, data)

# Channels 1 and 2 (odd channel byte: 1, even: 2): the requests of the Wi-Fi
# tests (100 bytes: type, then a Connect's SSID[34], pass phrase[64],
# security) and the frames of the relay tests (1019-byte payloads continue
# a frame; a shorter or empty one ends it).
def wifi_request(kind, payload=b''):
    return record(1, (bytes([kind]) + payload).ljust(100, b'\0'))


def wifi_connect(ssid, passphrase, security):
    return wifi_request(2, ssid.ljust(34, b'\0') + passphrase.ljust(64, b'\0') + bytes([security]))


def ethernet(destination, source, ether_type, length, fill=1):
    head = destination + source + struct.pack('>H', ether_type)
    return head + bytes((fill + n) & 0xFF for n in range(length - 14))


STATION = bytes([0x02, 0x17, 0x91, 0x7a, 0x00, 0x01])
PEER = bytes([0x02, 0x50, 0x45, 0x45, 0x52, 0x01])
BROADCAST = b'\xff' * 6
big = ethernet(PEER, STATION, 0x0800, 1514)
for name, data in [
    ('init', wifi_request(0)), ('scan', wifi_request(1)), ('disconnect', wifi_request(3)),
    ('backend_info', wifi_request(4)), ('forget', wifi_request(5)), ('deinit', wifi_request(6)),
    ('type_7', wifi_request(7)), ('type_ff', wifi_request(255)),
    ('connect_home', wifi_request(3) + wifi_connect(b'home', b'correct horse', 2)),
    ('connect_wrong_passphrase', wifi_connect(b'home', b'wrong', 2)),
    ('connect_unknown', wifi_connect(b'elsewhere', b'', 0)), ('connect_unsupported', wifi_connect(b'home', b'', 7)),
    ('connect_full_fields', wifi_connect(b'h' * 34, b'p' * 64, 2)),
    ('short_request', record(1, bytes(99))), ('long_request', record(1, bytes(101))), ('empty_request', record(1, b'')),
    ('arp', record(2, ethernet(BROADCAST, STATION, 0x0806, 42, 0x10))),
    ('ipv4', record(2, ethernet(PEER, STATION, 0x0800, 100, 0xA0))),
    ('ipv6', record(2, ethernet(PEER, STATION, 0x86DD, 120))),
    ('frame_1514', record(2, big[:1019]) + record(2, big[1019:])),
    ('frame_1019', record(2, big[:1019]) + record(2, b'')),
    ('oversized', record(2, big[:1019]) * 3 + record(2, b'\x01')),
    ('empty_frame', record(2, b'')), ('short_frame', record(2, b'\x02\x17')),
]:
    write('wifi_channels', name, data)

# Channel 5: system frames (14-byte header: result, command, u16 service
# index, u32 number, source 1, type 1, u32 data size; then the data) and
# service frames (source 2: Init 1, Deinit 2, Run 3, Update 4 with records
# of u16 index, u16 size, type, u32 sequence, value after a u32 count), in
# the shapes of the BLE service's tests.
def ble(command, data=b'', source=1, kind=1, index=0, num=0, result=1, data_size=None):
    size = len(data) if data_size is None else data_size
    return struct.pack('<BBHIBBI', result, command, index, num, source, kind, size) + data


def ble_records(*records):
    out = struct.pack('<I', len(records))
    for index, kind, seq, value in records:
        out += struct.pack('<HHBI', index, len(value), kind, seq) + value
    return out


for name, data in [
    ('get_status', ble(5)), ('init', ble(1, b'\x07\x07')), ('deinit', ble(2)), ('enable', ble(3)),
    ('disable', ble(4)), ('set_status', ble(6, bytes(19))), ('forget', ble(7)), ('rename', ble(8, b'Pad')),
    ('rename_long', ble(8, b'N' * 40)), ('unknown_command', ble(9)), ('response', ble(5, kind=2)),
    ('source_0', ble(5, source=0)), ('short_header', ble(5)[:13]), ('data_past_end', ble(5, b'\0' * 6, data_size=10)),
    ('wrapping_size', ble(5, data_size=0xFFFFFFF6)), ('too_long', ble(5).ljust(1005, b'\0')),
    ('battery_init', ble(1, ble_records((0, 1, 0, b'\x64'), (1, 1, 0, b'\x01\x02')), source=2, index=1)),
    ('info_init', ble(1, ble_records((0, 1, 0, b'Vuno'), (1, 1, 0, b'Light')), source=2, index=0)),
    ('nordic_update', ble(4, ble_records((1, 1, 1, b'hello')), source=2, index=2, num=5)),
    ('hm10_update', ble(4, ble_records((0, 1, 2, b'x' * 20)), source=2, index=3, num=6)),
    ('service_run', ble(3, ble_records(), source=2, index=2)),
    ('service_deinit', ble(2, source=2, index=1)), ('service_index_9', ble(1, ble_records(), source=2, index=9)),
    ('record_count_lies', ble(4, struct.pack('<I', 3) + struct.pack('<HHBI', 0, 1, 1, 0) + b'\x01', source=2, index=1)),
    ('confirm', ble(4, ble_records((0, 2, 7, b'\x10')), source=2, kind=2, index=2, num=1)),
    ('cycle', record(5, ble(4)) + record(5, ble(2)) + record(5, ble(1)) + record(5, ble(3))),
]:
    write('ble_frames', name, data if name == 'cycle' else record(5, data))

# The central's PDUs (kind byte: 0 ATT, 1 SMP, 2 link-layer control, 3 the
# central's own procedures): MTU exchanges, writes to the mirror's handles
# and CCCDs, reads, pairing requests and the shapes the Security Manager
# refuses.
def att(pdu):
    return record(0, pdu)


def smp(pdu):
    return record(1, pdu)


for name, data in [
    ('mtu_247', att(b'\x02' + struct.pack('<H', 247))), ('mtu_23', att(b'\x02' + struct.pack('<H', 23))),
    ('mtu_0', att(b'\x02\x00\x00')), ('mtu_short', att(b'\x02\x17')),
    ('write_uart', att(b'\x12' + struct.pack('<H', 0x20) + b'hello')),
    ('write_command', att(b'\x52' + struct.pack('<H', 0x20) + b'x' * 200)),
    ('write_cccd', att(b'\x12' + struct.pack('<H', 0x12) + b'\x01\x00')),
    ('prepare_execute', att(b'\x16' + struct.pack('<HH', 0x20, 0) + b'abc') + att(b'\x18\x01')),
    ('read', att(b'\x0a' + struct.pack('<H', 3))), ('read_by_group', att(b'\x10\x01\x00\xff\xff\x00\x28')),
    ('find_information', att(b'\x04\x01\x00\xff\xff')), ('unknown_opcode', att(b'\xee\x01')), ('empty_att', att(b'')),
    ('pairing_request', smp(bytes([1, 3, 0, 0x2D, 16, 0x03, 0x03]))),
    ('pairing_legacy', smp(bytes([1, 3, 0, 0x01, 16, 0x03, 0x03]))),
    ('pairing_key_7', smp(bytes([1, 3, 0, 0x2D, 7, 0x03, 0x03]))),
    ('pairing_confirm_early', smp(bytes([3]) + bytes(16))), ('public_key_early', smp(bytes([12]) + bytes(64))),
    ('pairing_failed', smp(bytes([5, 8]))), ('smp_empty', smp(b'')),
    ('ll_length', record(2, bytes([2]) + bytes(8) + struct.pack('<HH', 251, 2120))),
    ('ll_conn_update', record(2, bytes([6]) + bytes(14) + struct.pack('<HHH', 6, 0, 10))),
    ('ll_terminate', record(2, bytes([12]) + bytes(42) + b'\x13')),
    ('ll_enc_req', record(2, bytes([7]) + bytes(48))),
    ('pair', record(3, b'\x00')), ('exchange_mtu', record(3, b'\x01')),
    ('write_with_response', record(3, b'\x06' + struct.pack('<H', 0x20) + b'hi')), ('read_handle', record(3, b'\x03\x03\x00')),
]:
    write('ble_central', name, data)

# Channel 8: the Matter service's frames (538 bytes: type, padding, the
# frame's data), in the shapes of its tests: switch states, start-up
# modes, Commission, Reset, a second Initialization, the device's own
# types and frames of other sizes.
def matter(kind, data=b''):
    return (bytes([kind, 0]) + data).ljust(538, b'\0')


declaration = bytes([0x30, 0x81, 0xE9, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02])
initialization = bytearray(matter(0, bytes([7]) + b'rev-7'))
initialization[24:24 + len(declaration)] = declaration
initialization[536:538] = struct.pack('<H', len(declaration))
too_long = bytearray(initialization)
too_long[536:538] = struct.pack('<H', 513)
for name, data in [
    ('switch_on', matter(2, b'\x01')), ('switch_off', matter(2, b'\x00')), ('switch_2', matter(2, b'\x02')),
    ('startup_on', matter(3, b'\x01')), ('startup_toggle', matter(3, b'\x02')), ('startup_null', matter(3, b'\xff')),
    ('commission', matter(5)), ('reset', matter(4)), ('initialization', bytes(initialization)),
    ('declaration_513', bytes(too_long)), ('backend_ready', matter(1)), ('pairing_codes', matter(6)),
    ('type_9', matter(9)), ('type_255', matter(255)), ('short', matter(2, b'\x01')[:537]), ('empty', b''),
    ('long', matter(2, b'\x01') + b'\0'),
]:
    write('matter_frames', name, record(8, data))
