#!/usr/bin/env python3
"""Writes resources/sounds/ping.wav, the sound played when a download ends: a short
sine tone at 880 Hz that fades out, 16-bit mono at 22050 Hz."""
import math
import struct
import sys
import wave

RATE = 22050
SECONDS = 0.35
FREQUENCY = 880.0


def main(path):
    frames = bytearray()
    count = int(RATE * SECONDS)
    for i in range(count):
        t = i / RATE
        attack = min(1.0, i / (RATE * 0.005))
        fade = math.exp(-t * 9.0)
        sample = 0.6 * attack * fade * math.sin(2 * math.pi * FREQUENCY * t)
        frames += struct.pack('<h', int(sample * 32767))
    with wave.open(path, 'wb') as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(bytes(frames))


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else 'resources/sounds/ping.wav')
