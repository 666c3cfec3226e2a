import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { useWorkflowStore } from '../../studio/workspace/store';
import { installFakeShell, removeFakeShell } from '../../test_support/fake_shell';
import { useEnglish } from '../../test_support/translation';
import { StudioArea } from './StudioArea';

beforeAll(async () => {
  await useEnglish();
  // The screens are loaded lazily; loading them first keeps a busy machine's
  // first import out of the waits below.
  await import('../../studio/poster/PosterChat');
  await import('../../studio/results/ResultsStep');
});

afterEach(() => {
  cleanup();
  removeFakeShell();
  useWorkflowStore.setState(useWorkflowStore.getInitialState(), true);
  localStorage.clear();
});

function Area() {
  const contentType = useWorkflowStore((state) => state.contentType);
  const currentStep = useWorkflowStore((state) => state.currentStep);
  return <StudioArea contentType={contentType} currentStep={currentStep} />;
}

describe('StudioArea', () => {
  it('another poster creation opens a fresh conversation, not the previous one', async () => {
    installFakeShell((command) =>
      command === 'generate_poster' ? { message: '第一张的方案', session_id: 's', aspect_ratio: '3:4', image_prompt: null, image_url: null, poster_meta: {} } : null,
    );
    useWorkflowStore.setState({ contentType: 'poster', currentStep: 2 });
    render(<Area />);
    const composer = await screen.findByRole('textbox', { name: /Describe your poster idea/ });
    fireEvent.change(composer, { target: { value: '第一张' } });
    fireEvent.keyDown(composer, { key: 'Enter' });
    await screen.findByText('第一张的方案');
    act(() => useWorkflowStore.getState().restoreWorkflow({ contentType: 'poster', currentStep: 2 }));
    await screen.findByText('AI Poster Studio');
    expect(screen.queryByText('第一张的方案')).toBeNull();
  });

  it.each([
    { label: 'another creation opened', leave: () => useWorkflowStore.getState().restoreWorkflow({ contentType: 'poster', currentStep: 2 }) },
    { label: 'the studio went back to step 1', leave: () => useWorkflowStore.getState().setCurrentStep(1) },
  ])('a send whose task check ends after $label sends nothing', async ({ leave }) => {
    let summaryAnswered = () => {};
    const invoke = installFakeShell((command) => {
      if (command !== 'db_running_task_summary') return null;
      return new Promise((resolve) => {
        summaryAnswered = () => resolve({ total: 0, byType: {} });
      });
    });
    useWorkflowStore.setState({ contentType: 'poster', currentStep: 2 });
    render(<Area />);
    const composer = await screen.findByRole('textbox', { name: /Describe your poster idea/ });
    fireEvent.change(composer, { target: { value: '第一张' } });
    fireEvent.keyDown(composer, { key: 'Enter' });
    act(leave);
    await act(async () => summaryAnswered());
    expect(invoke).not.toHaveBeenCalledWith('generate_poster', expect.anything());
    expect(useWorkflowStore.getState().generationCancels.size).toBe(0);
  });

  // Fault: the results screen outlived a record switch and carried the
  // previous record's unsaved text into the next one.
  it('another creation at step 3 gets a fresh results screen', async () => {
    installFakeShell((command) => (command === 'execute_skill' ? new Promise(() => {}) : null));
    const record = (title: string) => ({ contentType: 'article', currentStep: 3, outlineData: { type: 'article' }, finalContent: { articleTitle: title } });
    act(() => useWorkflowStore.getState().restoreWorkflow(record('甲的标题')));
    render(<Area />);
    const title = await screen.findByRole('textbox', { name: '文章标题' }, { timeout: 5000 });
    act(() => useWorkflowStore.getState().cancelActiveGeneration());
    fireEvent.change(title, { target: { value: '甲改过的标题' } });
    act(() => useWorkflowStore.getState().restoreWorkflow(record('乙的标题')));
    expect(((await screen.findByRole('textbox', { name: '文章标题' })) as HTMLInputElement).value).toBe('乙的标题');
  });

  it('step 4 of an article shows the publish step', async () => {
    useWorkflowStore.setState({ contentType: 'article', currentStep: 4, finalContent: { articleContent: '正文' } });
    render(<Area />);
    await screen.findByRole('heading', { name: '一键分发与发布' });
    screen.getByRole('radiogroup', { name: '投放目标平台' });
  });
});
