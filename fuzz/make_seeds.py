#!/usr/bin/env python3
"""Writes the small seed corpora of the fuzz targets with Python's struct module.

Run from this folder: python3 make_seeds.py
"""
import os
import shutil
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, '..', 'tests', 'fixtures')


def put(target, name, data):
    folder = os.path.join(HERE, 'corpus', target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


def fixture(name):
    with open(os.path.join(FIXTURES, name), 'rb') as f:
        return f.read()


# Load table: selected index, count, 100 loads.
loads = [0.01, 0.025, 0.05, 0.1, 0.2]
put('strength_cfg', 'five', struct.pack('<2i100f', 2, 5, *loads, *[0.0] * 95))
put('strength_cfg', 'empty', struct.pack('<2i', 0, 0))

# Scale table: selected index, count, 100 entries of a 52-byte name and micrometres per pixel.
def scale(name, um):
    return name.encode('cp1251').ljust(52, b'\0') + struct.pack('<f', um)
entries = scale('Объектив 10x', 0.5) + scale('40x', 0.125)
put('scale_cfg', 'two', struct.pack('<2i', 1, 2) + entries + b'\0' * 56 * 98)

# Ruler settings (24 bytes) and, after them, a pixel size.
put('grid_data', 'segment', struct.pack('<B7xdi3Bx', 1, 100.0, 3, 255, 0, 0) + struct.pack('<f', 0.5))
put('grid_data', 'tiny_pixel', struct.pack('<B7xdi3Bx', 3, 1e9, 5, 0, 255, 0) + struct.pack('<f', 1e-30))

# Capture window settings (40 bytes) and the mirror switches.
put('capture_cfg', 'defaults', struct.pack('<6i2Bxxi?3xi', 0, 0, 0, 0, 1, 0, 1, 1, 3, 1, 2)[:40].ljust(40, b'\0'))
put('capture_stp', 'mirrors', bytes([1, 0]) + b'\0' * 1286)

# Databases: a choice byte (method 1 + b % 5) before the records.
put('database', 'quadratic', bytes([0x00 | 0x07]) + fixture('quadratic3.dat'))
put('database', 'rhombic', bytes([0x02 | 0x10]) + fixture('rhombic5.dat'))
put('database', 'brinell', bytes([0x04]) + fixture('brinell2.dat'))

# Conversion tables: 852 bytes, and their text form.
hv = [100.0, 200.0, 300.0]
value = [50.0, 90.0, 120.0]
table = (b'\0' * 20 + 'HRC'.encode('cp1251').ljust(20, b'\0') +
         struct.pack('<100f', *hv, *[0.0] * 97) + struct.pack('<100f', *value, *[0.0] * 97) +
         b'\0' * 8 + struct.pack('<i', 3))
put('cvh', 'three_rows', table)
put('cvh', 'text', b'HV,HRC\n100,50\n200.5,90\n\n300,120\n')
put('database', 'quadratic_converted', bytes([0x20 | 0x40]) + table + fixture('quadratic3.dat'))

# Archives: "HRD", a zero byte, the method code, then whole records.
put('archive', 'quadratic', b'HRD\0' + struct.pack('<i', 1) + fixture('quadratic3.dat'))
put('archive', 'header_only', b'HRD\0' + struct.pack('<i', 3))

# Group files and templates.
put('phg', 'group25', fixture('group25.phg'))
put('phg', 'junk', fixture('group3_junk.phg'))
put('msk', 'mask12', fixture('mask12.msk'))

# Stage.ini.
put('stage_ini', 'axes', (
    '[axisX]\r\nName=X\r\nTravel=50\r\nStep=2.5\r\nDivider=8\r\nSpeed=500\r\n'
    '[Common]\r\nBacklashX=200\r\nInvertLimits=1\r\n'
    '[Wizard]\r\nOffsetX=10\r\nLengthX=100\r\nStepsX=10\r\nCodirected=-1\r\n').encode('cp1251'))

# Pictures: a choice byte (0 .bmp, 1 .jpg, 2 by content) before the file.
def bmp(width, height):
    stride = (width * 3 + 3) // 4 * 4
    pixels = b''.join(bytes([40 * y % 256, 80, 160]) * width + b'\0' * (stride - 3 * width)
                      for y in range(height))
    return (b'BM' + struct.pack('<IHHI', 54 + len(pixels), 0, 0, 54) +
            struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0) +
            pixels)
put('image', 'bmp', bytes([0]) + bmp(3, 2))
put('image', 'bmp_by_content', bytes([2]) + bmp(2, 2))

# Devices: a scanner frame of 4 x 2 grey pixels, and a camera's stepwise sizes.
put('device', 'scanner_gray', bytes([0]) + struct.pack('<5i', 0, 1, 4, 4, 2) + bytes([1, 1]) + bytes(range(16)))
put('device', 'camera', bytes([1]) + bytes([0]) + struct.pack('<6I', 160, 1920, 16, 120, 1080, 8) +
    bytes([1]) + struct.pack('<6I', 640, 640, 0, 480, 480, 0))

# Stage controllers: a choice byte (controller, operation), the controller count, then the states
# the driver hands over (position, temperature, voltage, flags) and the answers to the boxes.
def state(position=0, temperature=25.0, voltage=12.0, running=False, busy=False, limit=False):
    return struct.pack('<iffB', position, temperature, voltage,
                       int(running) | int(busy) << 1 | int(limit) << 2)
for op, name in enumerate(['positions', 'move', 'health', 'tester', 'calibrate', 'centre']):
    steps = [state(1000 * i, running=i < 2, busy=0 < i < 3, limit=i == 2) for i in range(4)]
    put('stage_state', name, bytes([op << 2, 3]) + struct.pack('<d', 1234.5) +
        b''.join(steps) + bytes([1, 0]) + state(temperature=80.0, voltage=30.0) + bytes([0]))

# Particulars, laboratory settings, the bench's specimen and Stage.ini's traverse keys: text files.
put('particulars', 'all', 'specimen=Вал; №3\nmaterial=Сталь 45\ncustomer="Завод"\noperator=petrov\n'.encode())
put('particulars', 'long', b'specimen=' + 'Ж'.encode() * 900 + b'\r\nmaterial=\tx\n')
put('lab_settings', 'service', 'connection=service=hardness-lab\nstation=Микротвердомер-2\n'.encode())
put('lab_settings', 'password', b"connection=host=db.lab dbname=h user=s password='se cret' port=5432\n")
put('bench_sample', 'carburized', (
    '# carburized\nload_kgf = 0.5\num_per_pixel = 0.25\nedge_x_um = 8000\nside = -\n'
    'scatter_percent = 2\nseed = 7\ntilt_um_per_mm = 1.5\nmissed_pulses = 3, 7\n'
    'profile\n0 720\n400 690\n800 550\n2000 380\n').encode())
put('traverse_keys', 'keys', b'[Traverse]\nSettle=300\nFocusSettle=100\nFocus=1\nFocusRange=40\n'
    b'FocusCoarseStep=10\nFocusFineStep=2\n')
put('traverse_keys', 'endless', b'[Traverse]\nFocusRange=500\nFocusCoarseStep=0.1\nFocusFineStep=1e-7\n')

# Journals: a choice byte (method, and records = choice // 5), the records, then the lines.
def rhombic(length):
    return struct.pack('<3i4f', 0, 0, 0, length, 0.0, 1000.0 / length, 0.0)
line = ('1;16.12.2026 10:00:05;0,200;"Объектив 40x; новый";0,3125;a.bmp;линия;;'
        'ячейка 1:1 X=8050,0 мкм Y=9000,0 мкм;Вал;Сталь;;petrov;00000000\n')
put('journal', 'rhombic', bytes([2 + 5 * 2]) + rhombic(10) + rhombic(20) + line.encode() * 2)

# The laboratory queue: a choice byte (batch size), then the queue's lines, one of them damaged.
queue = ('{"key":"ст-1/5f0c","station":"ст-1","kind":"measurement","method":"Quadratic",'
         '"at":"2027-01-05T10:00:05.000Z","particulars":{"specimen":"Вал","material":"Сталь 45",'
         '"customer":"","operator":"petrov"},"values":{"d1_um":20.5,"d2_um":20.25,"hardness":441.2},'
         '"journal":{"load_kgf":0.2,"scale":"40x","tool":"4 вершины"},"hardness":441.2}\n'
         'not an event\n'
         '{"key":"ст-1/5f0d","station":"ст-1","kind":"clearing","method":"Brinell",'
         '"at":"2027-01-05T10:01:00.000Z","particulars":{},"values":{"records":3},"journal":{}}\n').encode()
put('lab_queue', 'three', bytes([2]) + queue)
