"""Running a campaign's scenarios on Dask.

By default the scenarios run on a local cluster started for the campaign: one worker process
per core, each with one thread, so each worker runs one scenario at a time. A scenario is one
harrowSim process drawing with one rasteriser thread (LP_NUM_THREADS=1) and the worker's thread
only waits for it, so one scenario per worker keeps one busy core per worker and workers on one
machine do not fight over cores. With a scheduler address the scenarios run on that existing
cluster instead; its workers must import this package and reach the same harrow build at the
same paths.

When a worker dies, Dask's scheduler runs the scenarios it held again on another worker; each
task has its own key and its future completes once, so each scenario has exactly one result.
"""

import contextlib
import logging
import os
import uuid

# How long a campaign waits for the scheduler to answer and for a first worker to join it.
CONNECT_S = 30
FIRST_WORKER_S = 60


class ExecutionError(RuntimeError):
    """The cluster could not be started or reached, or was lost: the campaign has no results."""


def default_workers():
    """One worker per core this process may run on."""
    return len(os.sched_getaffinity(0))


def run_all(tasks, *, workers=None, scheduler=None, on_result=None, function=None):
    """Runs function(task) for every task and returns the results in the order of tasks.

    workers: processes of the local cluster (default: one per core); ignored with scheduler.
    scheduler: address of an existing Dask scheduler (tcp://HOST:PORT).
    on_result: called in this process with each result as it arrives.
    function: what runs one task (default: scenario_run.run_task); it must be importable by
    the workers, since Dask sends it by name.
    A task whose workers keep dying under it (Dask gives up after a few) or whose function
    raises gets an "error" result saying so; the others are not affected.
    """
    if function is None:
        from .scenario_run import run_task as function
    tasks = list(tasks)
    if not tasks:
        return []
    with _client(workers, scheduler, len(tasks)) as client:
        _check_workers_import(client, function)
        return _run(client, function, tasks, on_result)


@contextlib.contextmanager
def _client(workers, scheduler, task_count):
    from distributed import Client, LocalCluster

    if scheduler:
        try:
            client = Client(scheduler, timeout=CONNECT_S, set_as_default=False)
        except (OSError, TimeoutError) as error:
            raise ExecutionError(
                f"cannot reach the Dask scheduler at {scheduler}: {error}") from None
        with client:
            try:
                client.wait_for_workers(1, timeout=FIRST_WORKER_S)
            except TimeoutError:
                raise ExecutionError(
                    f"the Dask scheduler at {scheduler} has had no worker for "
                    f"{FIRST_WORKER_S} s") from None
            yield client
        return

    count = workers if workers else default_workers()
    if count < 1:
        raise ExecutionError(f"--workers must be at least 1, not {count}")
    # No more processes than scenarios: each one costs a second or so to start.
    count = min(count, task_count)
    with LocalCluster(n_workers=count, threads_per_worker=1, processes=True,
                      dashboard_address="127.0.0.1:0", silence_logs=logging.ERROR,
                      host="127.0.0.1") as cluster, \
            Client(cluster, set_as_default=False) as client:
        yield client


def _check_workers_import(client, function):
    """Fails before any scenario runs when a worker cannot import what runs the scenarios."""
    module = function.__module__
    answers = client.run(_import_error, module)
    broken = {worker: error for worker, error in answers.items() if error}
    if broken:
        listed = "; ".join(f"{worker}: {error}" for worker, error in sorted(broken.items()))
        raise ExecutionError(
            f"{len(broken)} of {len(answers)} Dask workers cannot import {module} (start them "
            f"with the folder of harrow_campaign on PYTHONPATH): {listed}")


def _import_error(module):
    import importlib

    try:
        importlib.import_module(module)
    except Exception as error:  # any failure to import is the answer, not a fault here
        return f"{type(error).__name__}: {error}"
    return None


def _run(client, function, tasks, on_result):
    from distributed import as_completed

    # Keys of our own: tasks with equal contents stay separate, and two campaigns on one
    # scheduler never share a result.
    prefix = f"harrow-scenario-{uuid.uuid4().hex}"
    keys = [f"{prefix}-{i}" for i in range(len(tasks))]
    futures = client.map(function, tasks, key=keys, pure=False)
    index = {future.key: i for i, future in enumerate(futures)}
    results = [None] * len(tasks)
    finished = False
    try:
        # Results come with their futures, fetched on the client's loop as they finish: asking
        # each future for its result would cost a round trip to that loop per scenario.
        completed = as_completed(futures, loop=client.loop, with_results=True, raise_errors=False)
        for future, outcome in completed:
            i = index[future.key]
            if future.status == "finished":
                result = outcome
            elif future.status == "error":
                # Rare: asked of the future, whose outcome here is (type, error, traceback).
                result = _error_result(tasks[i], _reason(future.exception()))
            elif future.status == "lost" and client.status == "running":
                # Its result was held by a worker that died before the result reached this
                # client: the scheduler computes it again for the future still held here.
                completed.add(future)
                continue
            else:
                raise ExecutionError(
                    f"the connection to the Dask scheduler was lost ({future.status} after "
                    f"{sum(result is not None for result in results)} of {len(tasks)} "
                    "scenarios)")
            future.release()
            results[i] = result
            if on_result is not None:
                on_result(result)
        finished = True
    finally:
        if not finished:
            _cancel(client, futures)
    return results


def _cancel(client, futures):
    """Drops what is left of an interrupted campaign from a cluster that is still there."""
    if client.status != "running":
        return
    try:
        client.cancel([future for future in futures if not future.done()])
    except (OSError, TimeoutError):
        pass  # the scheduler went away: nothing is left to drop


def _reason(error):
    from distributed import KilledWorker

    if isinstance(error, KilledWorker):
        return ("the Dask workers running this scenario died each time it ran "
                f"({error}); it was not run again")
    return f"the scenario's task failed on its Dask worker: {type(error).__name__}: {error}"


def _error_result(task, reason):
    from .scenario_run import ScenarioResult

    return ScenarioResult(name=task.name, status="error", reasons=[reason])
