import { afterEach, describe, expect, it } from 'vitest';
import { setActiveHistoryId } from '../library/history';
import { claimWorkspace, isAbortError, startStudioRun } from './run_guard';
import { useWorkflowStore } from './store';

afterEach(() => {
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

  it('ending a run clears the cancel function only while it is still its own', () => {
    const first = startStudioRun();
    const second = startStudioRun();
    first.end();
    expect(store().activeGenerationCancel).not.toBeNull();
    second.end();
    expect(store().activeGenerationCancel).toBeNull();
  });

  it('a plain claim follows the record it saved, so its own save does not break it', () => {
    const claim = claimWorkspace();
    setActiveHistoryId('new-record');
    expect(claim.holds()).toBe(false);
    claim.claimRecord('new-record');
    expect(claim.holds()).toBe(true);
  });
});
