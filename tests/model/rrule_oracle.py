#!/usr/bin/python3
"""Independent answers for the calendar schedule tests, from dateutil's rrule.

Usage: rrule_oracle.py IN OUT

IN is a JSON array of cases {"schedule": {...}, "from": [ms, ...]}; every
moment is a count of milliseconds since 1970-01-01 00:00 local wall-clock
time. OUT receives a JSON array with, for each case, the list of answers: the
first event strictly after each "from" moment (ms), or null when none remains.
A case with "count": N answers each "from" moment with the list of the (at
most N) events that follow it instead.

Each schedule becomes an rrule (or an rruleset when its times of day do not
form one BYHOUR x BYMINUTE x BYSECOND product, or when BYSETPOS must choose
among days rather than among the day's times). dtstart is the start date, so
that, as rrule does, the start day's times before the start moment are
dropped and COUNT counts from the start date on.

Any error ends the program with a non-zero exit status.
"""

import itertools
import json
import sys
from datetime import datetime, timedelta

from dateutil import rrule as rr

EPOCH = datetime(1970, 1, 1)
MS_PER_DAY = 24 * 3600 * 1000
WEEKDAYS = (rr.MO, rr.TU, rr.WE, rr.TH, rr.FR, rr.SA, rr.SU)


def to_dt(ms):
    return EPOCH + timedelta(milliseconds=ms)


def to_ms(dt):
    return (dt - EPOCH) // timedelta(milliseconds=1)


def day_times(s):
    """The day frequency's times, as ms after midnight."""
    start, end, step = s["dayStart"], s["dayEnd"], s["dayInterval"]
    if step == 0 or end < start:
        return [start]
    return list(range(start, end + 1, step))


def split_time(ms):
    if ms % 1000:
        raise ValueError("day times must be whole seconds for rrule: %d" % ms)
    sec = ms // 1000
    return sec // 3600, sec // 60 % 60, sec % 60


def day_choice(kind, value, day):
    """rrule arguments picking the day of a month; the flag says BYSETPOS."""
    if kind == 0:
        return {"bymonthday": day}, False
    if kind == 1:
        return {"bymonthday": value}, False
    if kind == 2:
        return {"byweekday": WEEKDAYS[:5], "bysetpos": value}, True
    if kind == 3:
        return {"byweekday": WEEKDAYS[5:], "bysetpos": value}, True
    if 4 <= kind <= 10:
        return {"byweekday": WEEKDAYS[kind - 4](value)}, False
    raise ValueError("index kind %r" % kind)


def period_args(s):
    kind = s["recurring"]
    if kind == 1:
        if s["everyWeekDay"]:
            return rr.DAILY, {"byweekday": WEEKDAYS[:5]}, False
        return rr.DAILY, {"interval": s["dailyInterval"]}, False
    if kind == 2:
        days = tuple(WEEKDAYS[i] for i in range(7) if s["weeklyDays"] >> i & 1)
        if not days:
            raise ValueError("an empty week mask has no rrule form")
        return rr.WEEKLY, {"interval": s["weeklyInterval"], "byweekday": days}, False
    if kind == 3:
        args, setpos = day_choice(s["monthlyKind"], s["monthlyValue"], s["monthlyDay"])
        args["interval"] = s["monthlyInterval"]
        return rr.MONTHLY, args, setpos
    if kind == 4:
        args, setpos = day_choice(s["yearlyKind"], s["yearlyValue"], s["yearlyDay"])
        args["interval"] = s["yearlyInterval"]
        args["bymonth"] = s["yearlyMonth"]
        return rr.YEARLY, args, setpos
    raise ValueError("recurring type %r" % kind)


def time_groups(times, one_per_time):
    """Groups of times that each form a BYHOUR x BYMINUTE x BYSECOND product."""
    parts = [split_time(t) for t in times]
    if one_per_time:
        return [([h], [m], [sec]) for h, m, sec in parts]
    by_minute_second = {}
    for h, m, sec in parts:
        by_minute_second.setdefault((m, sec), []).append(h)
    return [(hours, [m], [sec]) for (m, sec), hours in sorted(by_minute_second.items())]


class Schedule:
    def __init__(self, s):
        self.start = to_dt(s["start"])
        if self.start.microsecond:
            raise ValueError("rrule drops the start date's fraction of a second")
        end_type, count = s["endType"], s["endCount"]
        until = None
        if end_type == 1:
            until = to_dt(s["endDate"])
        elif end_type == 3:
            start_day = datetime.combine(self.start.date(), datetime.min.time())
            until = start_day + timedelta(days=count) - timedelta(milliseconds=1)

        self.events = None  # a finite list, when the answer is read from one
        self.rule = None
        if s["recurring"] == 0:
            keep = {0: True, 1: until is not None and self.start <= until,
                    2: count >= 1, 3: count >= 1}[end_type]
            self.events = [self.start] if keep else []
            return

        freq, args, setpos = period_args(s)
        groups = time_groups(day_times(s), setpos)
        rules = []
        for hours, minutes, seconds in groups:
            kwargs = dict(args, dtstart=self.start, wkst=rr.MO,
                          byhour=hours, byminute=minutes, bysecond=seconds)
            if until is not None:
                kwargs["until"] = until
            if end_type == 2 and len(groups) == 1:
                kwargs["count"] = count
            rules.append(rr.rrule(freq, cache=True, **kwargs))
        if len(rules) == 1:
            self.rule = rules[0]
            return
        union = rr.rruleset(cache=True)
        for r in rules:
            union.rrule(r)
        if end_type == 2:
            # COUNT of the whole set: the first `count` events of the union.
            self.events = list(itertools.islice(union, count))
        else:
            self.rule = union

    def after(self, moment):
        if self.events is not None:
            return next((e for e in self.events if e > moment), None)
        return self.rule.after(moment, inc=False)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: rrule_oracle.py IN OUT\n")
        return 2
    with open(argv[1], encoding="utf-8") as f:
        cases = json.load(f)
    answers = []
    for case in cases:
        schedule = Schedule(case["schedule"])
        row = []
        for ms in case["from"]:
            if "count" not in case:
                event = schedule.after(to_dt(ms))
                row.append(None if event is None else to_ms(event))
                continue
            events = []
            moment = to_dt(ms)
            while len(events) < case["count"]:
                moment = schedule.after(moment)
                if moment is None:
                    break
                events.append(to_ms(moment))
            row.append(events)
        answers.append(row)
    with open(argv[2], "w", encoding="utf-8") as f:
        json.dump(answers, f)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
