"""The window as a screen reader reads it from the AT-SPI bus.

Run by accessibility_bus_test.sh inside a private X server and D-Bus session;
the one argument is the program. Each check names the widget it failed on.
"""
import re
import statistics
import subprocess
import sys
import time
import unittest
import warnings
from pathlib import Path

import pyatspi

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))
from atspi_window import application, find, pump, walk  # noqa: E402

PROGRAM = None
# s between two value events of the bar at least: four a second at most.
EVENT_INTERVAL = 0.25
# s between two spoken messages about the valve's movement at least
# (AnnouncementPacer::Gap).
MESSAGE_GAP = 4.5
# s of the valve's whole travel at the shortest travel time, at least: the
# actuator's ticks come late on a busy machine, never early.
SHORTEST_TRAVEL = 1.0
# The events a listener here takes in.
EVENTS = ("object:property-change:accessible-value", "object:property-change:accessible-name",
          "object:state-changed:checked", "object:state-changed:showing")


class Bus(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.app = None

        def found():
            cls.app = application()
            return cls.app is not None

        def exited():
            return cls.process.poll() is not None

        # A program that could not reach the fresh X server at all is started
        # once more; one that started and never appeared on the bus fails.
        for attempt in range(2):
            cls.process = subprocess.Popen([PROGRAM])
            if pump(15, lambda: found() or exited()) and found():
                break
            if not exited():
                cls.process.kill()
                raise RuntimeError("the program did not appear on the accessibility bus")
            print(f"the program ended with {cls.process.returncode} before it appeared",
                  file=sys.stderr)
        else:
            raise RuntimeError("the program could not be started")
        cls.events = []
        pyatspi.Registry.registerEventListener(cls.record, *EVENTS)

    @classmethod
    def tearDownClass(cls):
        pyatspi.Registry.deregisterEventListener(cls.record, *EVENTS)
        cls.process.terminate()
        cls.process.wait(5)

    @classmethod
    def record(cls, event):
        # The value as the bus tells it when the event arrives.
        value = None
        if event.type.endswith("accessible-value"):
            value = event.source.queryValue().currentValue
        cls.events.append((time.monotonic(), event.type, event.source, event.source.name, value,
                           event.detail1))

    def messages(self):
        """What Orca speaks of an object without focus: a notification shown."""
        return [(e[0], e[3]) for e in self.events
                if e[1].startswith("object:state-changed:showing") and e[5] == 1
                and e[2].getRole() == pyatspi.ROLE_NOTIFICATION]

    def settle(self):
        """The shortest travel, REAL on SET and the valve at rest: whatever a
        test before left running is used up within a second or two."""
        self.set_value("Travel", 1)
        self.set_value("SET", 30.0)
        self.set_value("REAL", 30.0)
        def idle():
            lamps = {n.name for n in walk(self.app) if n.getRole() == pyatspi.ROLE_PUSH_BUTTON}
            return lamps >= {"OPEN, idle", "CLOSE, idle"}
        for _ in range(2):  # the period after a forced one may start the valve again
            pump(1.2)
            self.assertTrue(pump(5, idle), "the valve did not come to rest")

    def find(self, role, name):
        node = find(self.app, role, name)
        if node is None:
            self.fail(f"no {role} named {name!r}")
        return node

    def spin(self, name):
        return self.find(pyatspi.ROLE_SPIN_BUTTON, name)

    def set_value(self, name, value):
        self.spin(name).queryValue().currentValue = value
        pump(0.05)

    def text(self, name):
        return self.find(pyatspi.ROLE_TEXT, name).queryText().getText(0, -1)

    def test_tree_shape(self):
        window = self.app[0]
        self.assertEqual((window.getRole(), window.name), (pyatspi.ROLE_FRAME, "Regulation"))
        groups = [node for node in walk(self.app)
                  if node.getRole() in (pyatspi.ROLE_PANEL, pyatspi.ROLE_FILLER) and node.name]
        names = [group.name for group in groups]
        self.assertEqual(sorted(names), sorted(set(names)), "a group named twice")
        self.assertEqual(sorted(names), ["Parameters", "Result", "Type", "Value", "View"])
        for node in walk(self.app):
            if node.getRole() == pyatspi.ROLE_FILLER:
                labels = [r for r in node.getRelationSet()
                          if r.getRelationType() == pyatspi.RELATION_LABELLED_BY]
                self.assertEqual(labels, [], "a filler labelled by its group")
        for group in groups:
            labelled = [r.getTarget(i) for r in group.getRelationSet()
                        if r.getRelationType() == pyatspi.RELATION_LABEL_FOR
                        for i in range(r.getNTargets())]
            fillers = [t for t in labelled if t.getRole() == pyatspi.ROLE_FILLER]
            self.assertEqual(fillers, [], f"{group.name} labels its filler")

    def test_spin_boxes_tell_their_step_and_range(self):
        steps = {"SET": 0.1, "REAL": 0.1, "Prop": 0.1, "Integ": 1, "Travel": 1, "Step": 1}
        for name, step in steps.items():
            with self.subTest(name):
                spin = self.spin(name)
                value = spin.queryValue()
                self.assertAlmostEqual(value.minimumIncrement, step)
                # The range in the description is the one the spin box keeps.
                decimals = 1 if step < 1 else 0
                limits = f"{value.minimumValue:.{decimals}f} to {value.maximumValue:.{decimals}f}"
                self.assertIn(limits, spin.description)

    def test_every_field_is_described(self):
        fields = [(pyatspi.ROLE_TEXT, name) for name in ("Delta", "d_level", "ad_level", "OutLevel")]
        fields += [(pyatspi.ROLE_PROGRESS_BAR, "Valve position"),
                   (pyatspi.ROLE_PUSH_BUTTON, "OPEN, idle"),
                   (pyatspi.ROLE_PUSH_BUTTON, "CLOSE, idle")]
        described = set()
        for role, name in fields:
            with self.subTest(name):
                node = self.find(role, name)
                # Words of their own, with a unit or what the state means.
                self.assertGreater(len(node.description.split()), 5)
                described.add(node.description)
        self.assertEqual(len(described), len(fields), "two fields with the same words")

    def test_bar_and_percentage_are_one(self):
        bar = self.find(pyatspi.ROLE_PROGRESS_BAR, "Valve position")
        labels = [r.getTarget(0) for r in bar.getRelationSet()
                  if r.getRelationType() == pyatspi.RELATION_LABELLED_BY]
        self.assertEqual(len(labels), 1)
        label = labels[0]
        self.assertEqual(label.getRole(), pyatspi.ROLE_LABEL)
        targets = [r.getTarget(0) for r in label.getRelationSet()
                   if r.getRelationType() == pyatspi.RELATION_LABEL_FOR]
        self.assertEqual(targets, [bar])
        # One number, the bar's: the label carries none of its own.
        self.assertIsNone(re.search(r"\d", label.name), label.name)

    def test_type_chosen_by_action_steers_the_controller(self):
        # An error of 1.0 inside the band of 5.0: every regulation period adds
        # an increment, its sign the type's (integral part of the error).
        self.set_value("SET", 30.0)
        self.set_value("REAL", 29.0)
        heating = self.find(pyatspi.ROLE_RADIO_BUTTON, "Heating")
        drying = self.find(pyatspi.ROLE_RADIO_BUTTON, "Drying")
        self.do_action(heating, "Toggle")
        self.assertTrue(pump(5, lambda: float(self.text("d_level")) > 0),
                        f"d_level {self.text('d_level')} under Heating")
        self.do_action(drying, "Toggle")
        self.assertTrue(drying.getState().contains(pyatspi.STATE_CHECKED))
        self.assertFalse(heating.getState().contains(pyatspi.STATE_CHECKED))
        self.assertTrue(pump(5, lambda: float(self.text("d_level")) < 0),
                        f"d_level {self.text('d_level')} under Drying")
        self.do_action(heating, "Toggle")
        self.assertTrue(pump(5, lambda: float(self.text("d_level")) > 0),
                        f"d_level {self.text('d_level')} back under Heating")

    def do_action(self, node, name):
        action = node.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        self.assertIn(name, names)
        action.doAction(names.index(name))
        pump(0.05)

    def test_forced_travel_is_spoken_once_started_and_once_stopped(self):
        # The shortest travel, a step every 2 ms: the lamp is on for 500
        # ticks, and the valve's whole travel takes a second.
        self.settle()
        bar = self.find(pyatspi.ROLE_PROGRESS_BAR, "Valve position")
        # From a valve at rest and closed, with its last message told.
        self.set_value("REAL", 50.0)
        self.assertTrue(pump(10, lambda: bar.queryValue().currentValue == 0))
        pump(MESSAGE_GAP + 0.5)
        for real, end, told in ((10.0, 100, ["OPEN: valve driven fully open",
                                             "Valve stopped at 100 %"]),
                                (50.0, 0, ["CLOSE: valve driven fully closed",
                                           "Valve stopped at 0 %"])):
            with self.subTest(real=real):
                self.events.clear()
                self.set_value("REAL", real)
                self.assertTrue(pump(10, lambda: bar.queryValue().currentValue == end),
                                "the valve did not get to its end")
                self.assertTrue(pump(MESSAGE_GAP + 1, lambda: len(self.messages()) >= 2),
                                f"told {self.messages()}")
                pump(MESSAGE_GAP + 0.5)  # nothing more comes
                messages = self.messages()
                print(f"REAL {real}: told {messages}")
                self.assertEqual([m[1] for m in messages], told)
                # Sent a gap apart; the bus may deliver the first late on a
                # busy machine (0.56 s at a load of 20), never the second
                # early. A second short of the gap is not the pacer's 2 s of
                # before.
                self.assertGreater(messages[1][0] - messages[0][0], MESSAGE_GAP - 1.0)
                focused = [n for n in walk(self.app)
                           if n.getState().contains(pyatspi.STATE_FOCUSED)]
                self.assertNotIn(pyatspi.ROLE_NOTIFICATION, [n.getRole() for n in focused])
        self.settle()
        self.set_value("Travel", 150)

    def test_valve_travel_is_told_at_a_pace_a_reader_keeps(self):
        # The shortest travel: a step every 2 ms, the bar a percent every 10.
        self.settle()
        bar = self.find(pyatspi.ROLE_PROGRESS_BAR, "Valve position")
        # Each travel from one end to the other: the valve closed first.
        self.set_value("REAL", 50.0)
        self.assertTrue(pump(10, lambda: bar.queryValue().currentValue == 0),
                        "the valve did not close")
        # Far below the band: forced open; then far above it: forced closed.
        for real, start, end, lamp_on, lamp_off in (
                (10.0, 0, 100, "OPEN, active", "CLOSE, idle"),
                (50.0, 100, 0, "CLOSE, active", "OPEN, idle")):
            with self.subTest(real=real):
                pump(0.3)
                self.assertEqual(bar.queryValue().currentValue, start)
                self.events.clear()
                self.set_value("REAL", real)
                self.assertTrue(pump(10, lambda: bar.queryValue().currentValue == end),
                                "the valve did not get to its end")
                pump(2 * EVENT_INTERVAL + 0.2)  # the last value comes at most an interval late
                values = [e for e in self.events if e[1].endswith("accessible-value")
                          and e[2] == bar]
                self.assertGreaterEqual(len(values), 2, "the travel went untold")
                # The travel as the events tell it, from the first value told
                # to the last; never shorter than the whole travel takes.
                # Unheld, the bar would tell a value every 10 ms.
                seen = values[-1][0] - values[0][0]
                print(f"REAL {real}: {len(values)} bar value events {seen:.2f} s apart, "
                      f"told values {[e[4] for e in values]}")
                self.assertLessEqual(len(values),
                                     max(seen, SHORTEST_TRAVEL) / EVENT_INTERVAL + 2)
                # Held back, they come an interval apart; unheld, one a percent,
                # every 10 ms. The times are those this reader got them at: on a
                # busy machine the bus or this process may bunch a pair of them
                # up to a few ms, so it is the typical gap that tells the two.
                gaps = [b[0] - a[0] for a, b in zip(values, values[1:])]
                self.assertGreater(statistics.median(gaps), 0.4 * EVENT_INTERVAL, gaps)
                self.assertEqual(values[-1][4], end, "the end of the travel went untold")
                named = [e[3] for e in self.events if e[1].endswith("accessible-name")]
                label_names = [e[3] for e in self.events if e[1].endswith("accessible-name")
                               and e[2].getRole() in (pyatspi.ROLE_LABEL,
                                                      pyatspi.ROLE_PROGRESS_BAR)]
                self.assertEqual(label_names, [], "the percentage label named anew")
                self.assertIn(lamp_on, named)
                lamps = {self.find(pyatspi.ROLE_PUSH_BUTTON, n).name for n in (lamp_on, lamp_off)}
                self.assertEqual(lamps, {lamp_on, lamp_off})
        self.settle()
        self.set_value("Travel", 150)


if __name__ == "__main__":
    # pyatspi calls libatspi's older names; their warnings are not the program's.
    warnings.simplefilter("ignore", DeprecationWarning)
    PROGRAM = sys.argv.pop(1)
    unittest.main(verbosity=2)
