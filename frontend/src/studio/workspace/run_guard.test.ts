// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { setActiveHistoryId } from '../../library/history';
import { claimWorkspace, isAbortError, startStudioRun } from './run_guard';
import { useWorkflowStore } from './store';

afterEach(() => {
  window.dispatchEvent(new Event('pageshow'));
  useWorkflowStore.setState(useWorkflowStore.getInitialState(), true);
  localStorage.clear();
});

const store = () => useWorkflowStore.getState();
const provisional = { type: 'image', outline_status: 'running' };

describe('studio run guard', () => {
  it.each([
    { name: 'the user cancels', meanwhile: () => store().cancelActiveGeneration() },
    { name: 'another record is opened', meanwhile: () => store().restoreWorkflow({ inputContent: 'B' }) },
    { name: 'a hand-off replaces the input', meanwhile: () => store().setInputData('trend', 'image') },
    { name: 'the outline is replaced', meanwhile: () => store().setOutlineData({ ...provisional }) },
    { name: 'another record becomes active', meanwhile: () => setActiveHistoryId('record-b') },
    { name: 'the page is going away', meanwhile: () => window.dispatchEvent(new Event('pagehide')) },
  ])('a run stops being current when $name', ({ meanwhile }) => {
    setActiveHistoryId('record-a');
    const run = startStudioRun();
    store().setOutlineData(provisional);
    run.claimOutline(provisional);
    run.claimRecord('record-a');
    expect(run.isCurrent()).toBe(true);
    meanwhile();
    expect(run.isCurrent()).toBe(false);
    let thrown: unknown;
    try {
      run.ensureCurrent();
    } catch (error) {
      thrown = error;
    }
    expect(isAbortError(thrown)).toBe(true);
  });

  it('a cancel aborts the signal; the workspace claim itself still holds when nothing was switched', () => {
    const run = startStudioRun();
    store().cancelActiveGeneration();
    expect([run.signal.aborted, run.holds(), run.isCurrent()]).toEqual([true, true, false]);
  });

  it('a run that ends removes only its own cancel, and the store ends every run still going', () => {
    const [first, second, third] = [startStudioRun(), startStudioRun(), startStudioRun()];
    first.end();
    first.end();
    expect(store().generationCancels.size).toBe(2);
    store().cancelActiveGeneration();
    expect([first, second, third].map((run) => run.signal.aborted)).toEqual([false, true, true]);
  });

  it('a claim checks the active record only once it saved one, and then follows the record it saved', () => {
    const claim = claimWorkspace();
    setActiveHistoryId('made-by-the-auto-save');
    expect(claim.holds()).toBe(true);
    claim.claimRecord('saved-by-the-run');
    expect(claim.holds()).toBe(false);
    setActiveHistoryId('saved-by-the-run');
    expect(claim.holds()).toBe(true);
  });

  it('settle answers what the promise answers while the run is current', async () => {
    const run = startStudioRun();
    await expect(run.settle(Promise.resolve('answer'))).resolves.toBe('answer');
    await expect(run.settle(Promise.reject(new Error('skill failed')))).rejects.toThrow('skill failed');
  });

  it('settle gives up at once on a cancel, and a late answer or failure is dropped', async () => {
    const run = startStudioRun();
    let fail!: (error: Error) => void;
    const pending = run.settle(new Promise((_resolve, reject) => (fail = reject)));
    store().cancelActiveGeneration();
    const outcome = await pending.catch((error: unknown) => error);
    expect(isAbortError(outcome)).toBe(true);
    fail(new Error('late'));
  });

  it('settle turns a failure that arrives after a switch into an abort', async () => {
    const run = startStudioRun();
    let fail!: (error: Error) => void;
    const pending = run.settle(new Promise((_resolve, reject) => (fail = reject)));
    store().restoreWorkflow({ inputContent: 'another creation' });
    fail(new Error('upstream error'));
    expect(isAbortError(await pending.catch((error: unknown) => error))).toBe(true);
  });
});
