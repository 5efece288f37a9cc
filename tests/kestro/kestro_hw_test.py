"""Detection, channel, register and transmitter commands against the real kestro in a private
network namespace, on a head without a transmitter and on heads with one and two Vexa boards.
Only the standard library is used."""

import os
import re
import subprocess
import sys
import tempfile

import kestro_test_net as net
from kestro_test_net import check, failures, passed, recv_until

KESTRO = sys.argv[1]

MASK32 = "|" + " ".join(["0" * 8] * 4) + "|"


def channel_table(flag):
    return "".join("Ch %3d-%3d: %s %s\r\n" % (c, c + 15, str(flag) * 8, str(flag) * 8) for c in range(0, 128, 16))


# Commands whose reply does not depend on the transmitter: (command, exact reply or pattern).
COMMON = [
    ("set_mix 0", "set_mix 0 #Bottom detect gain set: Phase=0, Amp=32752 Auto facto factor=20\r\n"),
    ("set_mix 65535", "set_mix 65535 #Bottom detect gain set: Phase=65535, Amp=0 Auto facto factor=20\r\n"),
    ("set_mix 50000 1838 7", "set_mix 50000 1838 7 #Bottom detect gain set: Phase, Amp, Auto facto factor\r\n"),
    ("set_mix 70000", "Illegal parameters\r\n"),
    ("set_autogate_preset", "set_autogate_preset 2 # 4 25 100 50 30 200 2  Mode Intensity Strength Diff Group Slack Time\r\n"),
    ("set_autogate_preset 7", "set_autogate_preset 3 # 4 25 100 50 30 75 2  Mode Intensity Strength Diff Group Slack Time\r\n"),
    ("set_autogate 4 30", "set_autogate 4 30 100 50 30 75 2 # Mode Intensity Strength Diff Group Slack Time\r\n"),
    ("stat_threshold 0x14 75 6", "stat_threshold 20 75 6 # Group size, Colin lim, SNr lim\r\n"),
    ("stat_threshold 20 75 6 150", "stat_threshold 20 75 6 150 # Group size, Colin lim, SNr lim, Motion lim\r\n"),
    ("stat_threshold 20 7z 6", "Illegal parameters\r\n"),
    ("stat_threshold 20", "Syntax error\r\n"),
    ("stat_threshold_md 5", "stat_threshold_md 5 4 4 50 # SNr lim mean, SNr lim beam, SNr lim sample,Guard band\r\n"),
    ("set_dev_filter 1 60", "set_dev_filter 1 60 2 1 100 2 1 # model min rel slope motion dev_time sn_time\r\n"),
    ("set_quality_param 70 3", "set_quality_pram 70 3 # Swath Time \r\n"),
    ("set_bath_mode 5", "set_bath_mode 5\r\n"),
    ("set_bath_mode 4 2", "set_bath_mode 4 2\r\n"),
    ("intensity_threshold 0x7", "Intensity limits set: 7\r\n"),
    ("err_threshold 500", "Phase Err-threshold set =500\r\n"),
    ("amp_hor_skew -9.7", "amp_hor_skew  -7 #Amp branch hor adj in beams\r\n"),
    ("phase_hor_skew 300", "phase_hor_skew 255 #Phase branch hor adj in beams/32\r\n"),
    ("phase_vert_skew -2", "phase_vert_skew 0 #Phase branch vert adj in 78kHz samples\r\n"),
    ("peak_detect_mode 1", "Peak detect mode = 1\r\n"),
    ("vert_filter_len 12", "Vert filter len set 12\r\n"),
    ("bath_params", re.compile(r"Vert:BW_ref=1,F_gain=20 , Hor:BW_ref=2, F_gain=10\r\n"
                               r"Amp-threshold set: VertBW=32768, HorBW=32768, Rel =0\r\n"
                               r"Vert filter len set: 12\r\n"
                               r"Phase Err-threshold set =500\r\n"
                               r"Bottom detect gain set: Phase=50000, Amp=1838\r\n"
                               r"Statistical limits set: Leap dist=20 SNr=7, Diff=75\r\n")),
    ("set_mute 200", channel_table(1)),
    ("set_unmute -1", channel_table(0)),
    ("set_invert 3", "Ch   0- 15: 00010000 00000000\r\n" + channel_table(0)[len("Ch   0- 15: 00000000 00000000\r\n"):]),
    ("set_uninvert", channel_table(0)),
    ("setreg 3 0x1234", "OK 03 IO_CTRL_ADDR \t=   4660 \t(0x1234)\r\n"),
    ("getreg 3", "OK 03 IO_CTRL_ADDR \t=   4660 \t(0x1234)\r\n"),
    ("getreg 99", "Illegal parameters\r\n"),
    ("setreg 0x1c10 5", "OK 7184 reserved \t=      5 \t(0x0005)\r\n"),
    ("getreg 0x1c10", "OK 7184 reserved \t=      5 \t(0x0005)\r\n"),
    ("getreg 0x1d00", "Illegal parameters\r\n"),
    ("setreg 99 1", "Illegal parameters\r\n"),
    ("getreg", "Syntax error\r\n"),
    ("dumpreg 0 20", re.compile(r"00000000:( [0-9a-f]{4}){4}   ( ?[0-9a-f]{4}){4}     ( ?[0-9a-f]{4}){4}   ( ?[0-9a-f]{4}){4}\r\n"
                                r"00000010:.*\r\n")),
    ("dumpreg 0 0", ""),
    ("getregs", re.compile(r"(\d\d \S+ \t= +\d+ \t\(0x[0-9a-f]{4}\)\r\n){46}")),
    ("setadc 0x10 0x5a 2", "OK, ADC addr:0x0010 val:0x005a adc:2\r\n"),
    ("getadc 0x10 2", "0x5a\r\n"),
    ("setalladc 0x11 3", "OK, ADC addr:0x0011 val:0x0003 ALL\r\n"),
    ("setalladc_sim 0x11 4", "ADC addr:0x0011 val:0x0004 ALL\r\n"),
    ("setadboard 0x20 0x7 0x3", "OK, AD-board addr:0x0020 val:0x0007 mask:0x0003\r\n"),
    ("getadboard 0x20 0x2", "0x07\r\n"),
    ("getvexareg 4 0", "Illegal parameters\r\n"),
    ("getvexareg 1", "Syntax error\r\n"),
    ("getvexareg 0 10", "Illegal parameters\r\n"),
    ("setvexareg 1 5 0x33", "OK board 1 PULSE_SEL \t=     51 \t(0x0033)\r\n"),
    ("getvexareg 1 5", "OK board 1 PULSE_SEL \t=     51 \t(0x0033)\r\n"),
    ("set_vexa_steer", "Illegal parameters\r\n"),
    ("set_vexa_steer 10", "set_vexa_steer\r\n"),
    ("set_vexa_trigger_rate 10", "set_vexa_trigger_rate\r\n"),
    ("set_vexa_psu 1 70 50 0 0.007", "Illegal parameters\r\n"),
    ("set_vexa_psu 1 70 50 0 0.007 20.5", "set_vexa_psu\r\n"),
    ("getvexareg_raw 0 300 1", "Illegal parameters\r\n"),
    ("getvexareg_raw 0 0 5", "Illegal parameters\r\n"),
    ("setvexareg_raw 0 0x60 1", "Syntax error\r\n"),
    ("setvexareg_raw 2 0x40 0x0201 2", "OK board 2\t=    513 \t(0x0201)\r\n"),
    ("getvexareg_raw 2 0x40 2", "OK board 2\t=    513 \t(0x00000201)\r\n"),
    ("getvexaregs 0", re.compile(r"STEER_OFFSET \t=.*\r\n(.*\r\n){2}RATE|STEER_OFFSET[\s\S]*RATE \t= +\d+ \t\(0x[0-9a-f]{4}\) \( *[0-9.]+Hz\)\r\n[\s\S]*TEMP[^\r]*C\)\r\n[\s\S]*VIN_POST[^\r]*V\)\r\n")),
    # Reserved words answer like unknown ones.
    ("tune_adcs", "Unknown command\r\n"),
    ("set_map 1", "Unknown command\r\n"),
]

# By part number: the transmitter report, the mute mask and the firmware load.
KINDS = [
    ("62810-1-bbbbbb", [
        ("vexa_info", "Unit does not have VEXA features enabled\n"),
        ("run_bit_test 3", "bit_vexa_tx_test SUCCESS\r\n"),
        ("run_bit_test 1", "bit_channel_order_test SUCCESS (0)\r\n"),
        ("run_bit_test 2", "bit_adc_noise_test SUCCESS\r\n"),
        ("set_mix", "set_mix 50000 #Bottom detect gain set: Phase=50000, Amp=1838 Auto facto factor=7\r\n"),
    ]),
    ("62810-1-bbbcbb", [
        ("vexa_info", re.compile(r"Board 0\n Chg time:[\s\S]*Total:\n Eout: [\s\S]*uF\n")),
        ("set_vexa_mute 0", MASK32[:-2] + "1|\r\n"),
        ("set_vexa_unmute -1", MASK32 + "\r\n"),
        ("set_vexa_neg 33", MASK32 + "\r\n"),
        ("load_vexa /mnt/vexa600.rbf", "Configuring VEXA from  /mnt/vexa600.rbf, success\r\n"),
    ]),
    ("62810-1-bbbdbb", [
        ("vexa_info", re.compile(r"Board 0\n[\s\S]*Board 1\n[\s\S]*Total:\n[\s\S]*uF\n")),
        ("set_vexa_mute 33", "|" + " ".join(["00000000", "00000000", "00000000", "00000010"]) + MASK32 + "\r\n"),
        ("set_vexa_pos 3", MASK32 + MASK32[1:] + "\r\n"),
        ("load_vexa /mnt/vexa600.rbf", "Configuring VEXA from  /mnt/vexa600.rbf, success\r\n"),
    ]),
]


WHY = b"Keep calm and survey on\r\n"


def command(s, text):
    """The reply to text: everything before the reply to a following "why" (sent on its own)."""
    s.sendall(text.encode())
    data = b""
    if text != "dumpreg 0 0":
        data = recv_until(s, lambda d: d.endswith(b"\n"))
    s.sendall(b"why")
    data += recv_until(s, lambda d: d.endswith(WHY))
    return data[: -len(WHY)].decode()


def run(partno, extra):
    work = tempfile.mkdtemp(prefix="kestro_hw.")
    sim = os.path.join(work, "sim")
    os.makedirs(os.path.join(sim, "mnt"))
    with open(os.path.join(sim, "mnt", "vexa600.rbf"), "wb") as f:
        f.write(bytes(i & 0xFF for i in range(600)))
    proc = subprocess.Popen([KESTRO, "-D", sim, "-L", os.path.join(work, "kestro.log"), "-S", "#7", "-N", partno,
                             "-F", "200"], cwd=work, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        check(net.wait_for_line(proc, b"Starting periodic household process", 10.0), "%s boots" % partno)
        c = net.connect(2209, 5)
        recv_until(c, lambda d: d.endswith(b"\r\n\n"))
        for cmd, want in COMMON + extra:
            got = command(c, cmd)
            ok = want.fullmatch(got) is not None if isinstance(want, re.Pattern) else got == want
            check(ok, "%s %-32s -> %r" % (partno, cmd, got if not ok else "ok"))
        c.close()
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def main():
    for partno, extra in KINDS:
        run(partno, extra)
    print("%d passed, %d failed" % (len(passed), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
