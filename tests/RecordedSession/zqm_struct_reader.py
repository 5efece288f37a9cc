#!/usr/bin/env python3
"""Independent reader of .zqm recording files, written from the published byte layouts.

Prints one JSON object: the header, the stream table, the partitions, the index entries of
the ping and navigation streams with the fields of the records they point at, and a list of
layout errors found on the way. Standard library only.
"""
import json
import struct
import sys

HEADER_SIZE = 387104
SIGNATURE = bytes([0x8A, 0x36, 0x91, 0xC6, 0x20, 0x3E, 0xD6, 0x4A,
                   0xB9, 0xBE, 0x1E, 0x07, 0xC2, 0x80, 0x96, 0x07])


def bytes_per_sample(fmt):
    if fmt in (2, 3):
        return 2
    if fmt in (4, 5, 21, 35):
        return 4
    if fmt in (6, 7, 23):
        return 8
    return 1


def main(path):
    data = open(path, 'rb').read()
    errors = []
    out = {'file_size': len(data), 'errors': errors}
    h = data[:HEADER_SIZE]
    out['file_id'] = h[0:16].hex()
    out['magic'], out['format'], out['minor'] = struct.unpack_from('<QII', h, 16)
    if any(h[32:2072]):
        errors.append('header reserved bytes 32-2071 not zero')
    out['partition_counter'], out['stream_count'] = struct.unpack_from('<ii', h, 2072)
    streams = []
    for i in range(2048):
        e = h[2080 + 188 * i: 2080 + 188 * (i + 1)]
        if i >= out['stream_count']:
            if any(e):
                errors.append('unused stream entry %d not zero' % i)
            continue
        name = e[:40].split(b'\0')[0].decode('ascii')
        sid, psize, ctime = struct.unpack_from('<iqq', e, 40)
        if any(e[60:]):
            errors.append('stream entry %d reserved not zero' % i)
        if sid != i:
            errors.append('stream %s id %d at entry %d' % (name, sid, i))
        streams.append({'name': name, 'id': sid, 'partition_size': psize})
    out['streams'] = streams

    parts = []
    p = HEADER_SIZE
    while len(data) > p + 320:
        r = data[p:p + 320]
        if r[:16] != SIGNATURE:
            errors.append('bad partition signature at %d' % p)
            break
        size, pid, sid, ds, ss, cap, fill = struct.unpack_from('<Qiiqqqq', r, 16)
        if size != 320:
            errors.append('partition record size %d at %d' % (size, p))
        if ds != p + 320:
            errors.append('data start %d for record at %d' % (ds, p))
        if any(r[64:]):
            errors.append('partition reserved not zero at %d' % p)
        cap = min(cap, len(data) - ds)
        parts.append({'at': p, 'id': pid, 'stream': sid, 'data_start': ds, 'stream_start': ss,
                      'capacity': cap, 'fill': fill})
        p = ds + cap
    out['partitions'] = parts

    # Stream contents, rebuilt from the partitions alone.
    by_stream = {}
    for q in sorted(parts, key=lambda q: q['id']):
        by_stream.setdefault(q['stream'], []).append(q)
    contents = {}
    for s in streams:
        ps = by_stream.get(s['id'], [])
        length = 0
        for q in ps:
            if q['fill'] > 0:
                length = q['stream_start'] + q['fill']
        buf = bytearray(length)
        for q in ps:
            n = max(0, min(q['capacity'], length - q['stream_start']))
            buf[q['stream_start']:q['stream_start'] + n] = data[q['data_start']:q['data_start'] + n]
        contents[s['name']] = bytes(buf)
    out['lengths'] = {k: len(v) for k, v in contents.items()}

    def entries(name):
        b = contents.get(name, b'')
        return [struct.unpack_from('<IIQd', b, 24 * i) for i in range(len(b) // 24)]

    def scans(meta, stream):
        res = []
        b = contents.get(stream, b'')
        for ping, length, off, t in entries(meta):
            rec = b[off:off + length]
            if len(rec) != length:
                errors.append('%s record at %d cut short' % (stream, off))
                continue
            beams, samples = struct.unpack_from('<ii', rec, 8)
            fmt, = struct.unpack_from('<i', rec, 24)
            pno, = struct.unpack_from('<I', rec, 84)
            head = (rec[128] >> 4) & 3
            recv, = struct.unpack_from('<d', rec, 180)
            priv, = struct.unpack_from('<I', rec, 192)
            held = length - 256 - 4 * beams
            if held not in (beams * samples * bytes_per_sample(fmt), beams * samples * 2 if fmt == 35 else -1):
                errors.append('%s record at %d: length %d does not fit its header' % (stream, off, length))
            if ping != pno + (head << 29):
                errors.append('%s entry ping field %d for ping %d head %d' % (meta, ping, pno, head))
            if t != recv:
                errors.append('%s entry time differs from reception time' % meta)
            res.append({'ping': pno, 'head': head, 'length': length, 'offset': off, 'time': t,
                        'privilege': priv, 'format': fmt, 'beams': beams, 'samples': samples,
                        'first_sample_byte': rec[256] if length > 256 else None})
        return res

    def bathy(meta, stream):
        res = []
        b = contents.get(stream, b'')
        for ping, length, off, t in entries(meta):
            rec = b[off:off + length]
            pno, = struct.unpack_from('<I', rec, 12)
            head = (rec[38] >> 4) & 3
            recv, = struct.unpack_from('<d', rec, 88)
            priv, = struct.unpack_from('<I', rec, 100)
            if (length - 160) % 20:
                errors.append('%s record at %d not whole points' % (stream, off))
            if t != recv or ping != pno + (head << 29):
                errors.append('%s entry does not match its record' % meta)
            res.append({'ping': pno, 'head': head, 'length': length, 'points': (length - 160) // 20,
                        'privilege': priv})
        return res

    out['scans'] = scans('METAWCSTREAM', 'SCANSTREAM')
    out['scans_slave'] = scans('METAWCSTREAM_SLAVE', 'SCANSTREAM_SLAVE')
    out['bathy'] = bathy('METABATHYSTREAM', 'BATHYSTREAM')
    out['bathy_slave'] = bathy('METABATHYSTREAM_SLAVE', 'BATHYSTREAM_SLAVE')
    segs = contents.get('SEGMENTS', b'')
    out['segments'] = [dict(zip(('start_scan', 'stop_scan', 'start_bathy', 'stop_bathy', 'start_snippet',
                                  'stop_snippet', 'begin', 'end', 'start_side', 'stop_side', 'zero', 'privilege'),
                                 struct.unpack_from('<iiiiiiddiiII', segs, 296 * i)))
                       for i in range(len(segs) // 296)]
    tags = contents.get('TAGINFO', b'')
    out['tags'] = [{'ping': struct.unpack_from('<q', tags, 4156 * i)[0],
                    'id': tags[4156 * i + 8:4156 * i + 24].hex(),
                    'description': tags[4156 * i + 28:4156 * i + 2076].split(b'\0')[0].decode('utf-8'),
                    'time': struct.unpack_from('<d', tags, 4156 * i + 2108)[0]}
                   for i in range(len(tags) // 4156)]
    pos = entries('METAPOSSTREAM')
    out['pos_entries'] = [{'ping': e[0], 'length': e[1], 'offset': e[2], 'time': e[3]} for e in pos]
    kinds = contents.get('METAPOSKINDSTREAM')
    out['pos_kinds'] = list(kinds) if kinds is not None else None
    vessel = contents.get('APPLANIXPOSSTREAM', b'')
    tss1 = contents.get('TSS1POSSTREAM', b'')
    # With kinds, every entry's record holds its own time at the kind's time field.
    if kinds is not None:
        for i, e in enumerate(pos):
            if i >= len(kinds):
                break
            if kinds[i] == 3 and e[2] + 188 <= len(vessel):
                ok = struct.unpack_from('<d', vessel, e[2] + 140)[0] == e[3]
            elif kinds[i] == 2 and e[2] + 81 <= len(tss1):
                ok = struct.unpack_from('<d', tss1, e[2] + 41)[0] == e[3]
            else:
                ok = True
            if not ok:
                errors.append('position entry %d does not match its %s record' % (i, kinds[i]))
    svp = contents.get('SOUND_VELOCITY_PROFILE_STREAM', b'')
    if len(svp) >= 8:
        ver, n = struct.unpack_from('<II', svp, 0)
        out['svp'] = {'version': ver, 'text': svp[8:8 + n].decode('utf-8', 'replace')}
    sci = contents.get('SYSTEM_COMPONENTS_INFO_STREAM', b'')
    if len(sci) >= 32:
        n, = struct.unpack_from('<I', sci, 4)
        at, comps = 32, []
        for _ in range(n):
            k, m = struct.unpack_from('<II', sci, at + 4)
            name = sci[at + 48:at + 48 + k].decode('utf-8')
            text = sci[at + 48 + k:at + 48 + k + m].decode('utf-8')
            comps.append([name, text])
            at += 48 + k + m
        out['components'] = comps
    out['log'] = contents.get('LOGSTREAM', b'').decode('utf-8', 'replace')
    print(json.dumps(out))


if __name__ == '__main__':
    main(sys.argv[1])
