import { afterEach, describe, expect, it, vi } from 'vitest';
import { snapshotWorkflow, useWorkflowStore } from './store';

afterEach(() => {
  useWorkflowStore.setState(useWorkflowStore.getInitialState(), true);
  localStorage.clear();
});

describe('workflow store', () => {
  it('setInputData builds legacy attachments from plain URL lists, images first', () => {
    useWorkflowStore.getState().setInputData('text', 'poster', ['https://i.example/a.png'], ['https://a.example/b.mp3']);
    const state = useWorkflowStore.getState();
    expect(state.inputFiles.map((file) => file.id)).toEqual([
      'legacy-image-0-https://i.example/a.png',
      'legacy-audio-0-https://a.example/b.mp3',
    ]);
    expect([state.contentType, state.outlineData, state.finalContent]).toEqual(['poster', null, null]);
  });

  it('restoreWorkflow of an empty snapshot gives the defaults and drops a running cancel unsent', () => {
    const cancel = vi.fn();
    useWorkflowStore.setState({ activeGenerationCancel: cancel, currentStep: 3, contentType: 'article' });
    useWorkflowStore.getState().restoreWorkflow({});
    const snapshot = snapshotWorkflow(useWorkflowStore.getState());
    expect(snapshot).toMatchObject({ currentStep: 1, contentType: 'image', posterAspectRatio: 'custom', modelOverrides: {} });
    expect(Object.keys(snapshot)).toHaveLength(14);
    expect(useWorkflowStore.getState().activeGenerationCancel).toBeNull();
    expect(cancel).not.toHaveBeenCalled();
  });

  it('restoreWorkflow stores the snapshot\'s overrides normalised', () => {
    useWorkflowStore.getState().restoreWorkflow({ modelOverrides: { text: ' m1 ', image: '', bogus: 'x' } as never });
    expect(useWorkflowStore.getState().modelOverrides).toEqual({ text: 'm1' });
    expect(localStorage.getItem('tessellarium_model_overrides')).toBe('{"text":"m1"}');
  });
});
