"""Acquisition commands against the real kestro in a private network namespace: a table of
commands with their exact replies, values read back by queries, the refusals, and the apply's
log lines in the -L log. Only the standard library is used."""

import os
import re
import subprocess
import sys
import tempfile

import kestro_test_net as net
from kestro_test_net import check, failures, passed, recv_until

KESTRO = sys.argv[1]


def command(s, text):
    s.sendall(text.encode())
    return recv_until(s, lambda d: d.endswith(b"\r\n")).decode()


# (command, exact reply or compiled pattern)
TABLE = [
    ("set_mode -3", "set_mode 0 # Forward looker\r\n"),
    ("set_mode 9", "set_mode 4 # Beamformer pass-through\r\n"),
    ("set_mode 1", "set_mode 1 # Bathy\r\n"),
    ("set_mode", "set_mode 1 # Bathy\r\n"),
    ("set_tp 11", "set_tp 11 # Amp Beamformed\r\n"),
    ("set_tp 0x0d", "set_tp 13 # Delayed Amp Beamformed\r\n"),
    ("set_tp 11", "set_tp 11 # Amp Beamformed\r\n"),
    ("set_gate_mode 1", "set_gate_mode 1 # gate by depth\r\n"),
    ("set_sidescan_mode 4", "set_sidescan_mode 0 # snippets\r\n"),
    ("set_sidescan_mode 5", "set_sidescan_mode 5 # georef sidescan\r\n"),
    ("set_sidescan_mode 40", "set_sidescan_mode 31 # cropped georef sidescan amp\r\n"),
    ("set_sidescan_mode 9", "set_sidescan_mode 9 # cropped sidescan\r\n"),
    ("set_sidescan_split 1 10", "set_sidescan_split   1.0  10.0 # deg\r\n"),
    ("range 5 80", "range 5.0 80.0 # in meter\r\n"),
    ("range", "range 5.0 80.0 # in meter\r\n"),
    ("start_depth 3", "start_depth 3.0 # in meter\r\n"),
    ("stop_range 70", "stop_range 70.0 # in meter\r\n"),
    ("set_gate_mode 2", "set_gate_mode 2 # gate by range depth\r\n"),
    ("range 5 80", "range 5.0 80.0 5.0 80.0 # in meter\r\n"),
    ("range 2 60 3 70", "range 2.0 60.0 3.0 70.0 # in meter\r\n"),
    ("depth_range 4 40", "depth_range 4.0 40.0 # in meter\r\n"),
    ("set_gate_mode 0", "set_gate_mode 0 # gate by range\r\n"),
    ("depth_range 6 50", "depth_range 6.0 50.0 # in meter\r\n"),
    ("start_range", "start_range 6.0 # in meter\r\n"),
    ("set_gate_mode 1", "set_gate_mode 1 # gate by depth\r\n"),
    ("set_gate_tilt 5", "set_gate_tilt 5.0 # in degrees\r\n"),
    ("direction 10", "direction 10.0 # in degrees\r\n"),
    ("direction 0", "direction 0.0 # in degrees\r\n"),
    ("opening_angle 120", "opening_angle 120.0 # in degrees \r\n"),
    ("set_resolution 10 1000", re.compile(r"set_resolution 64 512 # decimation \(v/h\) = \d+ / 0\r\n")),
    ("set_resolution 256 128", re.compile(r"set_resolution 256 128 # decimation \(v/h\) = \d+ / 3\r\n")),
    ("set_focus 12.5", "set_focus 12.500 # in meter\r\n"),
    ("set_beamformer 20 150 0", "set_beamformer 20.0 150.0 0.0 # focus open dir\r\n"),
    ("set_resample 3", "set_resample 3 # 256 ED\r\n"),
    ("set_resample -1", "set_resample 0 # Undef\r\n"),
    # The program's data type codes are held as sent; codes beyond them clamp as before.
    ("set_resample 6", "set_resample 6 # 512 EA\r\n"),
    ("set_resample", "set_resample 6 # 512 EA\r\n"),
    ("set_resample 4", "set_resample 4 # 512 ED\r\n"),
    ("set_resample 11", "set_resample 11 # 1024 mixed\r\n"),
    ("set_resample 12", "set_resample 3 # 256 ED\r\n"),
    ("set_resample 2", "set_resample 2 # 256 EA\r\n"),
    ("set_aperture 64", "set_aperture 64\r\n"),
    ("set_bf 10 0 140 100", "Beamformer focus = 10.000000 dir=0 open=140 A=100\r\n"),
    ("set_split_bf 10 0 140 21 7 1", "Beamformer focus = 10.000000 dir=0 open=140 D/d=21/7 D_scale=1\r\n"),
    ("set_split_bf 10 0 140 21 7 0", "Beamformer focus = 10.000000 dir=0 open=140 D/d=21/7 D_scale=0\r\n"),
    ("set_bf_test 1 3 5 7", "Beamformer test: beam=3 set to el=5 apz=7\r\n"),
    ("set_bf_test 2 3 5 7", "Beamformer test: delay by beam Beam x: el[3] apz=127 delay=5+(7*x)/100\r\n"),
    ("set_bf_test", "Beamformer test: one ch per beam Beam x: el[x+3] apz=5 delay=7\r\n"),
    ("set_split_bf_test 10 0 140 1 1", "Beamformer focus = 10.000000 dir=0 open=140 D/d=21/7 Testmode, one subbeam per ch\r\n"),
    ("set_split_bf", "Beamformer focus = 10.000000 dir=0 open=140 D/d=21/7 D_scale=0\r\n"),
    ("set_alt_rx_phase 1", "set_alt_rx_phase 1\r\n"),
    ("tweak 0 1 1 2 0",
     "Tweaks:  delay=0.000000 BCFjenki=1.000000 BPMjenki=1.000000 phase_branch_delay=2 flip_beamformer=0 \r\n"),
    ("set_flip 0", "set_flip 0\r\n"),
    ("set_flip 1 0", "set_flip 1 0 #Rx Vexa\r\n"),
    ("set_vexa_flip_hw 1", "set_vexa_flip_hw 1\r\n"),
    # This variant has no steerable transmitter: the steering fields keep their fixed values.
    ("set_tx_direction 5", "set_tx_direction 0.0 # in degrees\r\n"),
    ("set_tx_beam_number 4", "set_tx_beam_number 1\r\n"),
    ("set_tx_focus 50 2 3", "set_tx_focus 1000.0 1 6 # in meter, apz mode, apz amp\r\n"),
    ("set_tx_aperture 10", "set_tx_aperture 1 # in elements\r\n"),
    ("set_tx_opening_angle 3", "set_tx_opening_angle 0.0 # in degrees \r\n"),
    ("set_mf_decimation 2", "set_mf_decimation 2\r\n"),
    ("set_mf_decimation 0", "set_mf_decimation 1\r\n"),
    ("set_ch_sweep 3", "set_ch_sweep 3\r\n"),
    ("set_tx 300 40 12 400", "set_tx 300.00 40.00 12 400.0 1 # f0 in kHz, bw in kHz, amp, len in us, match-filter\r\n"),
    ("set_tx 200 40 12", "set_tx 300.00 40.00 12 400.0 1 # f0 in kHz, bw in kHz, amp, len in us, match-filter\r\n"),
    ("set_tx 300 40 40 400 0", "set_tx 300.00 40.00 15 400.0 0 # f0 in kHz, bw in kHz, amp, len in us, match-filter\r\n"),
    ("set_rx", "set_rx 300.00 40.00 400.0 # f0 in kHz, bw in kHz, len in us\r\n"),
    ("set_rx 250 30 300", "set_rx 250.00 30.00 300.0 # f0 in kHz, bw in kHz, len in us\r\n"),
    ("set_rx -1", "set_rx 300.00 40.00 400.0 # f0 in kHz, bw in kHz, len in us\r\n"),
    ("set_sweeptype 7", "set_sweeptype 2 # Up +2harm\r\n"),
    ("set_sweep_type 0", "set_sweeptype 0 # Up\r\n"),
    ("set_alt_mf 1", "set_alt_mf 1 # Normal (rect)\r\n"),
    ("set_alt_mf 0", "set_alt_mf 0 # Normal (ham)\r\n"),
    ("set_vga 0", "set_vga 0.00000 # Ramp dB/100m\r\n"),
    ("set_gain 40", "set_gain  40 # dB (analog = 40.000000dB digital=0.000000dB\r\n"),
    ("set_vga 50", "set_vga 50.00000 # Ramp dB/100m\r\n"),
    ("set_gain 40", "set_gain  40 # dB (analog = 4.000000dB digital=36.000000dB\r\n"),
    ("set_gain_raw 2 7 7 5", "set_gain_raw 2.00 7 7 5 # ADC, BF, MF, VF\r\n"),
    ("set_gain_ref 8 8 6 11", "set_gain_ref 8 8 6 11 # BF, BP, MF, VF\r\n"),
    ("autogain 0", "autogain 0 # fixed\r\n"),
    ("autogain 1", "autogain 1 # adaptive\r\n"),
    ("dyn_compress 1", "dyn_compress 1\r\n"),
    ("set_tp_rate 5", "set_tp_rate 5.0 # in Hz\r\n"),
    ("set_tp_range 20", "set_tp_range  20.00\r\n"),
    ("set_tp_range -1", "set_tp_range  -1.00\r\n"),
    ("set_snippet_rate 4", "set_snippet_rate 4.0 # in Hz\r\n"),
    ("set_snippet_predict 2", "set_snippet_predict 2\r\n"),
    ("set_sidescan_rate 90", "set_sidescan_rate 60.0 # in Hz\r\n"),
    ("set_sidescan_rate -1", "set_sidescan_rate -1.0 # in Hz\r\n"),
    ("set_adaptive_pingrate 1", "set_adaptive_pingrate 1\r\n"),
    ("set_trigger_mode", "set_trigger_mode 3 # Adaptive rate\r\n"),
    ("set_adaptive_pingrate 0", "set_adaptive_pingrate 0\r\n"),
    ("set_trigger_mode 9", "set_trigger_mode 5 # External falling\r\n"),
    ("set_trigger_mode 0", "set_trigger_mode 0 # Fixed rate\r\n"),
    ("set_trigger_delay 6", "set_trigger_delay  6.0 # ms\r\n"),
    ("set_trigger_delay 0", "set_trigger_delay  0.0 # ms\r\n"),
    ("set_trigger_width 0", "set_trigger_width 1\r\n"),
    ("set_trigger_width 131071", "set_trigger_width 131071\r\n"),
    ("set_232 5", "set_232 1 # UART enabled\r\n"),
    ("set_232 0", "set_232 0 # Ext trig enabled\r\n"),
    ("set_geom_cor 1", "set_geom_cor 1 \r\n"),
    ("set_geom_cor 0", "set_geom_cor 0 \r\n"),
    ("set_snippet_mode 1", "set_snippet_mode  0 # Detections\r\n"),
    ("set_snippet_offset 10", "snippet_offset 10\r\n"),
    ("set_samples 0x100", "set_samples 256\r\n"),
    ("set_samples 5000", "set_samples 2048\r\n"),
    # Refused values.
    ("set_focus 1e40", "Illegal parameters\r\n"),
    ("set_mode 99999999999", "Illegal parameters\r\n"),
    ("set_tx 300 40 12 1e300", "Illegal parameters\r\n"),
    # Words the program sends that the head holds and echoes.
    ("set_gate_opening_angle 10", "set_gate_opening_angle 10.0 # in degrees\r\n"),
    ("set_gate_opening_angle", "set_gate_opening_angle 10.0 # in degrees\r\n"),
    ("set_gate_opening_angle 1e300", "Illegal parameters\r\n"),
    ("set_msb1 1", "set_msb1 0.00 0.00 0 0.0 # f0 in kHz, bw in kHz, amp, len in us\r\n"),
    ("set_msb1 370 80 15 300", "set_msb1 370.00 80.00 15 300.0 # f0 in kHz, bw in kHz, amp, len in us\r\n"),
    ("set_msb2 190 80 12 250", "set_msb2 190.00 80.00 12 250.0 # f0 in kHz, bw in kHz, amp, len in us\r\n"),
    ("set_msb2", "set_msb2 190.00 80.00 12 250.0 # f0 in kHz, bw in kHz, amp, len in us\r\n"),
    ("set_msb1", "set_msb1 370.00 80.00 15 300.0 # f0 in kHz, bw in kHz, amp, len in us\r\n"),
    ("set_msb2 0 0 99999999999 0", "Illegal parameters\r\n"),
    ("set_msb2", "set_msb2 190.00 80.00 12 250.0 # f0 in kHz, bw in kHz, amp, len in us\r\n"),
    ("set_rollcomp 1", "Unknown command\r\n"),
]


def main():
    work = tempfile.mkdtemp(prefix="kestro_acq.")
    sim = os.path.join(work, "sim")
    os.makedirs(os.path.join(sim, "mnt"))
    log_path = os.path.join(work, "kestro.log")
    with open(os.path.join(work, "rc.txt"), "w") as f:
        f.write("set_bit_log_level 4\n")
    proc = subprocess.Popen(
        [KESTRO, "-D", sim, "-L", log_path, "-f", os.path.join(work, "rc.txt"), "-S", "#7", "-N", "62810-1-b"],
        cwd=work, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        check(net.wait_for_line(proc, b"Starting periodic household process", 10.0), "kestro boots")
        c = net.connect(2209, 5)
        recv_until(c, lambda d: d.endswith(b"\r\n\n"))
        for cmd, want in TABLE:
            got = command(c, cmd)
            ok = want.fullmatch(got) is not None if isinstance(want, re.Pattern) else got == want
            check(ok, "%-32s -> %r" % (cmd, got if not ok else "ok"))

        # Rates: 0 switches to full-range triggering and reports the kept rate negated; 100 reports
        # what the range and duty limits leave, and the query agrees.
        got = command(c, "set_rate 0")
        m = re.fullmatch(r"set_rate -([0-9.]+) # in Hz \(Auto pingrate\)\r\n", got)
        check(m is not None, "set_rate 0 reports the automatic rate: %r" % got)
        got = command(c, "set_rate 100")
        m = re.fullmatch(r"set_rate ([0-9.]+) # in Hz\r\n", got)
        check(m is not None and 0.1 <= float(m.group(1)) < 60.0, "set_rate 100 is limited by the range: %r" % got)
        check(command(c, "set_rate") == got, "set_rate query reports the applied rate")
        check(command(c, "set_trigger_mode") == "set_trigger_mode 0 # Fixed rate\r\n", "a positive rate fixes it")

        # The apply's lines for a focus change, in order, in the log.
        command(c, "set_focus 30")
        command(c, "why")
        with open(log_path, "rb") as f:
            log = f.read().decode(errors="replace")
        order = ["Beamformer change\n", "Calc beamformer: bf_mode = ", "Recalculating beamformer\n",
                 "APPLY CONFIG: Setting Beamformer (flip = 1)", "APPLY CONFIG: Setting BCF",
                 "APPLY CONFIG: Setting BPM", "Beamformer change: Ping nr"]
        # The last apply that opened a beamformer window.
        at = log.rfind("Beamformer change\n", 0, log.rfind("Beamformer change: Ping nr"))
        ok = at >= 0
        for line in order:
            at = log.find(line, at) if ok else -1
            ok = at >= 0
        check(ok, "focus change logs its apply steps in order")
        c.close()
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    print("%d passed, %d failed" % (len(passed), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
