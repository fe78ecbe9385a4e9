# gdb commands for the virtual core, whose tasks are fibers on one host
# thread (the core thread), so `info threads` does not list them:
#
#   (gdb) source platform/cortex_m4/sim/vcore-gdb.py
#   (gdb) vcore-tasks          # every context: number, name, running or parked
#   (gdb) vcore-bt 3           # the backtrace of parked context 3
#
# A parked context's stack starts with what the switch saved there (edi,
# esi, ebx, ebp, then the return address into the switch's caller);
# vcore-bt points the selected thread's registers at it for one `bt` and
# puts them back. Select the core thread first for a running process.
import gdb


def _contexts():
    vector = gdb.parse_and_eval("vcore_sim::vcore_contexts")
    start = vector["_M_impl"]["_M_start"]
    finish = vector["_M_impl"]["_M_finish"]
    return [(start + i).dereference() for i in range(int(finish - start))]


def _name(context):
    return context["name"]["_M_dataplus"]["_M_p"].string()


def _running():
    return int(gdb.parse_and_eval("vcore_sim::vcore_current"))


class VcoreTasks(gdb.Command):
    """List the virtual core's contexts (one per task, and "main")."""

    def __init__(self):
        super().__init__("vcore-tasks", gdb.COMMAND_USER)

    def invoke(self, argument, from_tty):
        running = _running()
        for number, context in enumerate(_contexts()):
            state = "running" if int(context) == running else "parked"
            if context["killed"]:
                state = "killed"
            print("%3d  %-24s %-8s sp=0x%08x" % (number, _name(context), state,
                                                  int(context["fiber"]["sp_"])))


class VcoreBacktrace(gdb.Command):
    """Backtrace of a parked context: vcore-bt NUMBER (from vcore-tasks)."""

    def __init__(self):
        super().__init__("vcore-bt", gdb.COMMAND_USER)

    def invoke(self, argument, from_tty):
        contexts = _contexts()
        context = contexts[int(argument)]
        if int(context) == _running():
            gdb.execute("bt")
            return
        word = gdb.lookup_type("unsigned int").pointer()
        sp = context["fiber"]["sp_"].cast(word)
        saved = {r: int(gdb.parse_and_eval("$" + r)) for r in ("esp", "ebp", "eip")}
        try:
            gdb.execute("set $ebp = %d" % int(sp[3]))
            gdb.execute("set $eip = %d" % int(sp[4]))
            gdb.execute("set $esp = %d" % (int(sp) + 20))
            print("context %s \"%s\":" % (argument, _name(context)))
            gdb.execute("bt")
        finally:
            for register, value in saved.items():
                gdb.execute("set $%s = %d" % (register, value))


VcoreTasks()
VcoreBacktrace()
